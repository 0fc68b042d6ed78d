/*
 * Turns object numbers into decrypted and decoded objects of one file held in memory. Opening
 * settles the read budget, the cross-reference and, for an encrypted file, the security handler,
 * and throws if that fails. Later lookups go through fetch, which answers from the cache or reads
 * the object at its offset or out of its object stream. Reading can lead back into fetch, for an
 * indirect /Length or the containing stream, so the calls share an in-progress set and a byte
 * count that bound recursion and work. The field and page searches are built on fetch.
 */
#include "objects/PDFGraph.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/StreamDecoding.h"
#include "platform/core/InputLimits.h"

namespace objects {
namespace {

using core::limits::kBaseReadBudget;
using core::limits::kMaxFetchDepth;
using core::limits::kReadBudgetPerFileByte;

// Removes an object number from the in-progress set when its fetch ends, however it ends.
class FetchGuard {
 public:
  // The number must not be in the set yet, which fetch checks first; otherwise the inner guard's
  // destructor would erase the mark the outer fetch still needs.
  FetchGuard(std::unordered_set<std::int64_t>& inProgress, std::int64_t id) : inProgress_(inProgress), id_(id) {
    inProgress_.insert(id_);
  }
  ~FetchGuard() { inProgress_.erase(id_); }
  FetchGuard(const FetchGuard&) = delete;
  FetchGuard& operator=(const FetchGuard&) = delete;

 private:
  std::unordered_set<std::int64_t>& inProgress_;
  std::int64_t id_;
};

// Adds offsets taken from file content, where a huge number could overflow; signed overflow is
// undefined in C++, so it gives nothing instead.
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

using StreamDecoder = std::function<std::optional<Bytes>(ByteView stream, ByteView dictionary)>;

// A member of a decoded object stream: like an object at an offset, except that a missing /Length takes
// the rest of the member, a /Length past its end is cut there, and the stream is decoded here (never
// decrypted: the object stream already was).
ObjectReading readStreamMember(ByteView member, const ObjectResolver& resolver, const StreamDecoder& decode) {
  ObjectReading reading;
  const std::int64_t start = skipWhitespaceAndComments(member, 0);
  const auto end = valueEnd(member, start);
  // An unreadable value gives an empty reading, which memberObject still turns into an object
  // without dictionary, stream or literal.
  if (!end) return reading;
  const ByteView value = member.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(*end - start));
  if (member[static_cast<std::size_t>(start)] == '<') reading.dictionary.emplace(value.begin(), value.end());
  if (const auto dataStart = streamDataStart(member, *end)) {
    const std::int64_t left = static_cast<std::int64_t>(member.size()) - *dataStart;
    const auto dictionary = reading.dictionary ? std::optional<ByteView>(*reading.dictionary) : std::nullopt;
    // With 50 bytes left, a /Length of 20 takes 20, one of 80 takes 50 and a missing one takes 50.
    const std::int64_t length = streamLength(dictionary, resolver).value_or(left);
    // A negative /Length gives no stream rather than reading backwards.
    if (length >= 0) {
      const auto bytes = member.subspan(static_cast<std::size_t>(*dataStart), static_cast<std::size_t>(std::min(length, left)));
      reading.stream = decode(bytes, dictionary.value_or(ByteView{}));
    }
  } else if (!reading.dictionary) {
    reading.literal = std::string(trimmedText(latin1View(value)));
  }
  return reading;
}

}  // namespace

PDFGraph::PDFGraph(Bytes data, std::optional<std::int64_t> readBudget, std::string_view password)
    : owned_(std::move(data)) {
  // The view is taken from the member, after the move, so it points at the buffer this graph owns
  // and not at the parameter.
  data_ = owned_;
  open(readBudget, password);
}

PDFGraph::PDFGraph(Borrowed, ByteView data, std::optional<std::int64_t> readBudget, std::string_view password)
    : data_(data) {
  open(readBudget, password);
}

PDFGraph::PDFGraph(Borrowed, ByteView data, std::shared_ptr<const SectionChain> sections,
                   std::optional<std::int64_t> readBudget, std::string_view password)
    : data_(data), sections_(std::move(sections)) {
  open(readBudget, password);
}

void PDFGraph::open(std::optional<std::int64_t> readBudget, std::string_view password) {
  // A file of 10 MiB gets 1 GiB + 320 MiB by default.
  readBudget_ = readBudget.value_or(kBaseReadBudget + kReadBudgetPerFileByte * static_cast<std::int64_t>(data_.size()));
  if (!sections_) {
    auto chain = std::make_shared<SectionChain>(readSectionChain(data_));
    // Sorted now, while it is this graph's alone: a shared map is then only ever read.
    chain->entries.items();
    sections_ = std::move(chain);
  }
  const std::optional<std::int64_t> encryptID = sections_->encryptID;
  // Leaving here keeps security_ empty, which is how the other methods recognise a file whose
  // strings and streams need no decryption.
  if (!encryptID) return;

  const Entry* entry = entries().find(*encryptID);
  const auto* uncompressed = entry ? std::get_if<Entry::Uncompressed>(&entry->kind) : nullptr;
  if (!uncompressed)
    throw OriginalFormSaveError::unsupportedEncryption("Encryption dictionary is not a regular object.");
  // Read directly and not through fetch: the handler does not exist yet, and this way nothing is
  // cached or charged to the budget.
  const auto encryptObject = readObject(data_, uncompressed->offset);
  if (!encryptObject || !encryptObject->dictionary)
    throw OriginalFormSaveError::unsupportedEncryption("Encryption dictionary could not be read.");
  const auto identifier = idToken() ? firstStringBytes(*idToken()) : std::nullopt;
  if (!identifier || identifier->empty())
    throw OriginalFormSaveError::unsupportedEncryption("Encrypted file has no file identifier.");
  // The handler also keeps the number of its own dictionary, so that later reads can leave that
  // object undecrypted.
  security_.emplace(*encryptObject->dictionary, *identifier, *encryptID, password);
}

std::optional<PDFObject> PDFGraph::object(std::int64_t id) {
  const PDFObject* found = fetch(id);
  if (!found) return std::nullopt;
  return *found;
}

const PDFObject* PDFGraph::objectInPlace(std::int64_t id) {
  return fetch(id);
}

void PDFGraph::prefetch(std::int64_t id) const {
  // A field or widget dictionary usually fits in its first four cache lines.
  constexpr std::size_t kPrefetchBytes = 256;
  constexpr std::size_t kCacheLine = 64;
  const Entry* entry = entries().find(id);
  const auto* uncompressed = entry ? std::get_if<Entry::Uncompressed>(&entry->kind) : nullptr;
  // A compressed object has no file offset of its own, and an offset outside the file must be
  // refused before it becomes an address.
  if (!uncompressed || uncompressed->offset < 0 || uncompressed->offset >= static_cast<std::int64_t>(data_.size()))
    return;
  const auto offset = static_cast<std::size_t>(uncompressed->offset);
  // Cut at the end of the file: offset 1000 in a file of 1100 bytes touches 1000 and 1064, then
  // stops.
  const std::size_t end = std::min(data_.size(), offset + kPrefetchBytes);
  for (std::size_t at = offset; at < end; at += kCacheLine) __builtin_prefetch(data_.data() + at);
}

const PDFObject* PDFGraph::fetch(std::int64_t id) {
  // The cache comes before the limits below, so an object already read stays available after the
  // budget is spent.
  if (const auto cached = cache_.find(id); cached != cache_.end()) return &cached->second;
  const Entry* entry = entries().find(id);
  if (!entry) return nullptr;
  // The budget is tested before a read and charged during it, so one fetch can go past it; the
  // next uncached one is then refused.
  if (inProgress_.contains(id) || inProgress_.size() >= kMaxFetchDepth || bytesRead_ >= readBudget_) return nullptr;
  FetchGuard guard(inProgress_, id);

  std::optional<PDFObject> object;
  if (const auto* member = std::get_if<Entry::Compressed>(&entry->kind))
    object = memberObject(member->objectStream, member->index, id);
  else
    object = readAtOffset(id, std::get<Entry::Uncompressed>(entry->kind));
  if (!object) return nullptr;
  // References to elements of an unordered_map survive rehashing, so the returned pointer stays
  // good while nested or later fetches add objects.
  return &cache_.emplace(id, std::move(*object)).first->second;
}

std::optional<PDFObject> PDFGraph::readAtOffset(std::int64_t id, const Entry::Uncompressed& entry) {
  // The resolver goes back through fetch for an indirect /Length, with this object already marked
  // as in progress.
  auto reading = readObject(data_, entry.offset, [this](std::int64_t number) { return resolveLiteral(number); });
  if (!reading) return std::nullopt;
  // The raw bytes are charged here and the decoded ones later: a stream of 1000 bytes that
  // inflates to 5000 adds 6000, plus its dictionary.
  for (const auto* part : {&reading->dictionary, &reading->stream})
    if (*part) bytesRead_ += static_cast<std::int64_t>((*part)->size());
  if (reading->literal) bytesRead_ += static_cast<std::int64_t>(reading->literal->size());
  PDFObject object{id, entry.generation, std::move(reading->dictionary), std::nullopt, std::move(reading->literal),
                   false};
  if (reading->stream) {
    Bytes stream = std::move(*reading->stream);
    // Decryption precedes decoding because the filters were applied before encryption. A failed
    // decryption drops the whole object, while a failed decoding below just leaves it without a
    // stream.
    if (security_ && id != security_->encryptObjectID()) {
      auto decrypted = security_->crypt(stream, id, entry.generation, false);
      if (!decrypted) return std::nullopt;
      stream = std::move(*decrypted);
    }
    object.stream = decodeCharged(stream, object.dictionary.value_or(Bytes{}));
  }
  return object;
}

std::optional<Bytes> PDFGraph::decodeCharged(ByteView stream, ByteView dictionary) {
  auto decoded = decodeStream(stream, dictionary, std::nullopt);
  // A stream that fails to inflate may have produced as much as deflate expands to (at most 1032 to 1)
  // on the way, up to the output limit.
  bytesRead_ += decoded ? static_cast<std::int64_t>(decoded->size())
                        : std::min(core::limits::kMaxDeflateExpansion * static_cast<std::int64_t>(stream.size()), core::limits::kInflateOutputLimit);
  return decoded;
}

// Gives the text of an object that is a plain value, such as a number used as /Length; a
// dictionary or stream object has no literal and gives nothing.
std::optional<std::string> PDFGraph::resolveLiteral(std::int64_t id) {
  const PDFObject* object = fetch(id);
  if (!object) return std::nullopt;
  return object->literal;
}

const Bytes* PDFGraph::objectStreamData(std::int64_t streamID) {
  if (const auto found = streams_.find(streamID); found != streams_.end()) return found->second;
  const PDFObject* object = fetch(streamID);
  if (!object || !object->stream) return nullptr;
  // The address of the stream inside the cached object is kept, so the decoded bytes are not
  // copied.
  return streams_.emplace(streamID, &*object->stream).first->second;
}

const std::vector<std::int64_t>* PDFGraph::objectStreamHeader(std::int64_t streamID, std::int64_t first) {
  if (const auto found = streamHeaders_.find(streamID); found != streamHeaders_.end()) return &found->second;
  const Bytes* bytes = objectStreamData(streamID);
  if (!bytes) return nullptr;
  std::vector<std::int64_t> numbers;
  // `first` must lie within the decoded stream, which memberObject checks before calling. Pieces
  // that are not integers are skipped, so the caller has to check how many numbers came out.
  for (const auto& piece : splitOnWhitespace(latin1View(ByteView(*bytes).first(static_cast<std::size_t>(first))))) {
    if (const auto number = decimalInteger(piece)) numbers.push_back(*number);
  }
  return &streamHeaders_.emplace(streamID, std::move(numbers)).first->second;
}

std::optional<PDFObject> PDFGraph::memberObject(std::int64_t streamID, std::int64_t index, std::int64_t id) {
  const Bytes* bytes = objectStreamData(streamID);
  if (!bytes) return std::nullopt;
  // The lookup above went through fetch, so this one is answered from the cache.
  const PDFObject* stream = fetch(streamID);
  if (!stream || !stream->dictionary) return std::nullopt;
  const auto count = integerValue("N", *stream->dictionary);
  const auto first = integerValue("First", *stream->dictionary);
  if (!count || !first) return std::nullopt;
  const auto length = static_cast<std::int64_t>(bytes->size());
  if (index < 0 || index >= *count || *first < 0 || *first > length) return std::nullopt;

  const std::vector<std::int64_t>* numbers = objectStreamHeader(streamID, *first);
  // Requires a number pair for each of the /N members, which keeps the indexes pair + 1 and pair +
  // 3 below inside the list.
  if (!numbers || static_cast<std::int64_t>(numbers->size() / 2) < *count) return std::nullopt;
  const auto pair = static_cast<std::size_t>(index) * 2;
  const auto start = checkedAdd(*first, (*numbers)[pair + 1]);
  // A member ends where the next one starts, and the last at the end of the stream. With /First 10
  // and header "5 0 6 20", index 0 spans 10 to 30 and index 1 runs from 30 to the end.
  const auto end = index + 1 < *count ? checkedAdd(*first, (*numbers)[pair + 3]) : std::optional<std::int64_t>(length);
  if (!start || !end || *start < 0 || *end > length || *end < *start) return std::nullopt;

  const ByteView member = ByteView(*bytes).subspan(static_cast<std::size_t>(*start), static_cast<std::size_t>(*end - *start));
  // Charged although the stream's decoding was already counted, because the object built from the
  // member holds its own copy of these bytes.
  bytesRead_ += static_cast<std::int64_t>(member.size());
  auto reading = readStreamMember(
      member, [this](std::int64_t number) { return resolveLiteral(number); },
      [this](ByteView stream, ByteView dictionary) { return decodeCharged(stream, dictionary); });
  // Members have generation 0 by the PDF format. The final true marks their strings as plain,
  // since decrypting the object stream already decrypted them.
  return PDFObject{id, 0, std::move(reading.dictionary), std::move(reading.stream), std::move(reading.literal), true};
}

bool PDFGraph::encryptsStringsOf(std::int64_t id) const {
  return security_ && id != security_->encryptObjectID();
}

std::optional<QString> PDFGraph::decodedString(const PDFObject& object, ByteView value) const {
  // Decrypting a string that is already plain would garble it, so members of object streams, the
  // encryption dictionary and unencrypted files go straight to text decoding.
  if (object.plaintextStrings || !encryptsStringsOf(object.id)) return textStringValue(value);
  const auto bytes = stringBytes(value);
  if (!bytes) return std::nullopt;
  const auto plain = security_->crypt(*bytes, object.id, object.generation, false);
  if (!plain) return std::nullopt;
  return textString(*plain);
}

std::vector<std::int64_t> PDFGraph::fieldObjects(const QString& name) {
  // Trimmed, as the form's names are listed.
  const QString wanted = name.trimmed().normalized(QString::NormalizationForm_D);
  std::vector<std::int64_t> matches;
  for (const auto& [id, entry] : entries()) {
    // Goes through the whole cross-reference, so the first search may read the entire file's
    // objects; later ones find them cached. Objects that cannot be fetched, also for lack of
    // budget, are passed over.
    const PDFObject* object = fetch(id);
    if (!object || !object->dictionary) continue;
    const auto value = dictionaryValue("T", *object->dictionary);
    if (!value) continue;
    const auto text = decodedString(*object, *value);
    if (text && text->trimmed().normalized(QString::NormalizationForm_D) == wanted) matches.push_back(id);
  }
  return matches;
}

std::optional<QString> PDFGraph::textValue(std::string_view key, std::int64_t id) {
  const PDFObject* object = fetch(id);
  if (!object || !object->dictionary) return std::nullopt;
  const auto value = dictionaryValue(key, *object->dictionary);
  if (!value) return std::nullopt;
  return decodedString(*object, *value);
}

void PDFGraph::collectPageIDs(std::int64_t id, std::vector<std::int64_t>& ids, int depth) {
  // The set lasts for one call from outside, so a second call can append the same pages again.
  std::unordered_set<std::int64_t> visited;
  collectPageIDs(id, ids, depth, visited);
}

void PDFGraph::collectPageIDs(std::int64_t id, std::vector<std::int64_t>& ids, int depth,
                              std::unordered_set<std::int64_t>& visited) {
  if (depth >= core::limits::kMaxTreeDepth) return;
  // A node named twice, or a /Kids loop back to an ancestor, is walked once.
  if (!visited.insert(id).second) return;
  const PDFObject* object = fetch(id);
  if (!object || !object->dictionary) return;
  const Bytes& dictionary = *object->dictionary;
  // A page ends the descent, whatever other keys it has.
  if (nameValue("Type", dictionary) == "Page") {
    ids.push_back(id);
    return;
  }
  // /Kids alone makes a node a branch, even without a /Type; an empty array adds no pages.
  if (const auto kids = dictionaryValue("Kids", dictionary)) {
    for (std::int64_t kid : referenceIDs(*kids)) collectPageIDs(kid, ids, depth + 1, visited);
    return;
  }
  // With neither /Type /Page nor /Kids, a /MediaBox of its own is what makes a node count as a
  // page.
  if (dictionaryValue("MediaBox", dictionary)) ids.push_back(id);
}

}  // namespace objects
