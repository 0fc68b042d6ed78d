/*
 * Finds the cross-reference sections of a PDF and folds them into one table of objects plus the
 * trailer values that go with it. readSectionChain drives the work: findStartXRef gives the newest
 * section's offset, readSection picks the classic table or the stream form, and "Prev" leads on to
 * older sections until the chain ends. Both forms fill the same XRefSection, entries first and
 * then the trailer keys, because a missing "Size" is worked out from the entries. Malformed input
 * gives an absent result in the readers; only readSectionChain throws, when there is no usable
 * start offset or no root.
 */
#include "objects/XRefSections.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/StreamDecoding.h"
#include "platform/core/InputLimits.h"

namespace objects {
namespace {

constexpr std::int64_t kRowBytes = 20;
// Compared with the whole header line without its line break, so blanks around the two numbers
// count towards it.
constexpr std::size_t kMaxSubsectionHeaderLength = 17;
// Ten characters of offset, a separator, five of generation and another separator come before the
// type letter: 10 + 1 + 5 + 1 = 17.
constexpr std::size_t kRowTypePosition = 17;

std::int64_t byteCount(ByteView data) {
  return static_cast<std::int64_t>(data.size());
}

// The range test comes first because subspan must not be asked for bytes past the end. Only a
// prefix is compared, so whatever follows the token is the caller's concern.
bool startsWith(ByteView data, std::int64_t index, std::string_view token) {
  if (index < 0 || index + static_cast<std::int64_t>(token.size()) > byteCount(data)) return false;
  return latin1View(data.subspan(static_cast<std::size_t>(index), token.size())) == token;
}

// A classic row as characters: the 20 bytes decoded as UTF-8, an invalid sequence giving one
// replacement character and CR LF counting as one character. Characters outside ASCII become a byte
// that is neither a digit nor white space, except the two Latin-1 spaces, which trim like a space.
// A row never gives more characters than it has bytes, so a fixed buffer holds them: a table of a
// million rows is read without a heap append per byte.
class RowCharacters {
 public:
  void clear() { size_ = 0; }
  // There is no bounds check: rowCharacters clears the buffer first and adds at most one character
  // for each byte it consumes, so a row of kRowBytes bytes cannot overrun it.
  void push_back(char c) { characters_[size_++] = c; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t index) const { return characters_[index]; }
  operator std::string_view() const { return {characters_.data(), size_}; }

 private:
  std::array<char, kRowBytes> characters_{};
  std::size_t size_ = 0;
};

void rowCharacters(ByteView row, RowCharacters& characters) {
  characters.clear();
  std::size_t i = 0;
  while (i < row.size()) {
    const std::uint8_t lead = row[i];
    if (lead < 0x80) {
      // Folding CR LF into one character shifts whatever follows it one position to the left,
      // which matters because the fields are then cut by character position.
      if (lead == 0x0D && i + 1 < row.size() && row[i + 1] == 0x0A) {
        characters.push_back('\n');
        i += 2;
      } else {
        characters.push_back(static_cast<char>(lead));
        ++i;
      }
      continue;
    }
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // Bytes that cannot lead a sequence (80 to C1, F5 to FF) leave length at 0, so they count as
    // invalid and use up one byte.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, codePoint = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, codePoint = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, codePoint = lead & 0x07;
    std::size_t used = 1;
    bool valid = length > 0;
    // On a broken sequence, used covers the lead and the good continuation bytes only, so the byte
    // that broke it is read again as a new lead. E2 82 41 gives one replacement character and then
    // "A".
    while (valid && used < length) {
      if (i + used >= row.size() || (row[i + used] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      codePoint = (codePoint << 6) | (row[i + used] & 0x3F);
      ++used;
    }
    // Surrogates, values past the Unicode range and overlong forms are refused here. E0 80 80 has
    // the right shape but decodes to 0, below 0x800, and so becomes a single replacement
    // character.
    if (valid && (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
                  (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000)))
      valid = false;
    characters.push_back(valid && (codePoint == 0xA0) ? ' ' : '\x80');
    i += used;
  }
}

// Up to the type letter, a row of plain ASCII without a CR is its own characters: the common row,
// read without decoding.
bool isPlainRowStart(ByteView row) {
  // The row must hold at least kRowTypePosition + 1 bytes. Bytes after the type letter are not
  // examined, since nothing there can move the characters before it.
  return std::none_of(row.begin(), row.begin() + kRowTypePosition + 1,
                      [](std::uint8_t byte) { return byte >= 0x80 || byte == 0x0D; });
}

// Blanks may pad a field on either side, but a line break or a replacement character inside it
// makes decimalInteger refuse it, as does a field of blanks alone.
std::optional<std::int64_t> rowField(std::string_view field) {
  std::size_t start = 0;
  std::size_t end = field.size();
  while (start < end && (field[start] == ' ' || field[start] == '\t')) ++start;
  while (end > start && (field[end - 1] == ' ' || field[end - 1] == '\t')) --end;
  return decimalInteger(field.substr(start, end - start));
}

// Rows past the largest object number are read (the rows after them must stay in place) but not kept.
bool readsObjectNumber(std::int64_t firstNumber, std::int64_t k) {
  // Written as a subtraction so that a huge firstNumber cannot overflow; callers form firstNumber
  // + k only after this test has passed.
  return firstNumber <= core::limits::kMaxObjectNumber - k;
}

// Reads the trailer keys shared by both section forms from the first dictionary in `trailer`.
void readTrailerKeys(ByteView trailer, XRefSection& section) {
  // Call this after the section's entries are in place: without a "Size", the size is one more
  // than the largest number kept, so entries up to 12 give 13 and an empty section gives 1.
  section.root = referenceValue("Root", trailer);
  section.size = std::min(integerValue("Size", trailer).value_or(section.entries.largestObjectNumber() + 1),
                          core::limits::kMaxObjectNumber + 1);
  section.previous = integerValue("Prev", trailer);
  section.encrypt = referenceValue("Encrypt", trailer);
  section.info = referenceValue("Info", trailer);
  section.idToken = dictionaryValue("ID", trailer);
}

// Unsigned big-endian; a field wider than 8 bytes keeps its last 8 bytes.
std::int64_t bigEndianField(const std::uint8_t* bytes, std::int64_t width) {
  // A width of 0 gives 0, and the bytes 01 2C give 300. With all 8 bytes in use, a set top bit
  // makes the result negative.
  std::uint64_t value = 0;
  for (std::int64_t k = 0; k < width; ++k) value = (value << 8) | bytes[k];
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<std::int64_t> findStartXRef(ByteView data) {
  const std::string_view text = latin1View(data);
  // The last occurrence counts, because each incremental update appends its own startxref after
  // the earlier ones.
  const std::size_t keyword = text.rfind("startxref");
  if (keyword == std::string_view::npos) return std::nullopt;
  std::size_t i = keyword + 9;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  const std::int64_t length = byteCount(data);
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // Past the file's length it can never be an offset in the file; stopping here also keeps it in range.
    if (value >= length) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// Moves position past the line and one line break, which may be CR, LF or CR LF. A blank line
// gives an empty string; an absent result means position was outside the data, and position is
// then unchanged.
std::optional<std::string> nextLine(ByteView data, std::int64_t& position) {
  const std::int64_t n = byteCount(data);
  if (position < 0 || position >= n) return std::nullopt;
  std::int64_t end = position;
  while (end < n && data[static_cast<std::size_t>(end)] != 0x0D && data[static_cast<std::size_t>(end)] != 0x0A) ++end;
  std::string line = latin1Text(data.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(end - position)));
  position = end;
  if (position < n && data[static_cast<std::size_t>(position)] == 0x0D) ++position;
  if (position < n && data[static_cast<std::size_t>(position)] == 0x0A) ++position;
  return line;
}

std::optional<XRefSection> readSection(ByteView data, std::int64_t offset) {
  if (offset < 0 || offset >= byteCount(data)) return std::nullopt;
  // Anything that does not begin with the keyword is tried as a cross-reference stream, whose own
  // checks decide whether it is one.
  if (startsWith(data, offset, "xref")) return readXRefTable(data, offset);
  return readXRefStream(data, offset);
}

// Subsections are read until a line is not a valid "first count" header, and the trailer is taken
// to start there. A bad or cut-off row rejects the whole table, whereas readXRefStream keeps the
// rows it has already read.
std::optional<XRefSection> readXRefTable(ByteView data, std::int64_t offset) {
  const std::int64_t n = byteCount(data);
  std::int64_t position = offset;
  const auto first = nextLine(data, position);
  if (!first || first->rfind("xref", 0) != 0) return std::nullopt;

  XRefSection section;
  std::int64_t trailerStart = n;
  RowCharacters row;
  for (;;) {
    const std::int64_t lineStart = position;
    if (position >= n) {
      trailerStart = position;
      break;
    }
    // The line is always present here, since position has just been checked to lie inside the
    // data.
    const auto line = nextLine(data, position);
    const auto pieces = splitOnSpacesAndTabs(*line);
    const auto firstNumber = pieces.size() == 2 ? decimalInteger(pieces[0]) : std::nullopt;
    const auto count = pieces.size() == 2 ? decimalInteger(pieces[1]) : std::nullopt;
    // Negative object numbers are not a subsection either: the writer numbers new objects after them.
    if (!firstNumber || !count || *count <= 0 || *firstNumber < 0 || line->size() > kMaxSubsectionHeaderLength) {
      // Goes back to the start of the line, so that a dictionary opening on the same line as the
      // trailer keyword is still found.
      trailerStart = lineStart;
      break;
    }
    // Only rows that fit the rest of the file can be read.
    section.entries.reserveMore(static_cast<std::size_t>(std::min(*count, (n - position) / kRowBytes)));
    for (std::int64_t k = 0; k < *count; ++k) {
      if (n - position < kRowBytes) return std::nullopt;
      // Rows are taken by byte count and not by line, so the next row or subsection header is
      // expected exactly 20 bytes further on.
      const ByteView bytes = data.subspan(static_cast<std::size_t>(position), kRowBytes);
      position += kRowBytes;
      std::string_view characters;
      if (isPlainRowStart(bytes)) {
        characters = latin1View(bytes.first(kRowTypePosition + 1));
      } else {
        rowCharacters(bytes, row);
        // Multi-byte sequences and CR LF can leave fewer characters than bytes; the cuts below
        // need 18 of them.
        if (row.size() < kRowTypePosition + 1) return std::nullopt;
        characters = row;
      }
      // For "0000000017 00000 n" this reads offset 17 from positions 0 to 9, generation 0 from 11
      // to 15 and the letter at 17. Both numbers must be valid even in a row that is not kept.
      const auto rowOffset = rowField(characters.substr(0, 10));
      const auto generation = rowField(characters.substr(11, 5));
      if (!rowOffset || !generation) return std::nullopt;
      if (characters[kRowTypePosition] == 'n' && readsObjectNumber(*firstNumber, k))
        section.entries.add(*firstNumber + k, XRefEntry{XRefEntry::Uncompressed{*rowOffset, *generation}});
    }
  }
  readTrailerKeys(data.subspan(static_cast<std::size_t>(trailerStart)), section);
  section.isXRefStream = false;
  return section;
}

std::optional<XRefSection> readXRefStream(ByteView data, std::int64_t offset) {
  const auto object = readObject(data, offset);
  if (!object || !object->dictionary || !object->stream) return std::nullopt;
  const Bytes& dictionary = *object->dictionary;
  if (nameValue("Type", dictionary) != "XRef") return std::nullopt;

  const auto widthsValue = dictionaryValue("W", dictionary);
  const auto widths = integerArray(widthsValue ? std::optional<ByteView>(*widthsValue) : std::nullopt);
  // Widths after the third add to the row's length, but their fields are not read.
  if (widths.size() < 3) return std::nullopt;
  // Every width counts towards the row; a zero-width row would read forever, so it is refused.
  using core::limits::kMaxXRefRowWidth;
  // The total is checked after each addition, so it cannot overflow however many widths are
  // listed. Widths 1, 2 and 1 make rows of 4 bytes.
  std::int64_t rowWidth = 0;
  for (std::int64_t width : widths) {
    if (width < 0 || width > kMaxXRefRowWidth) return std::nullopt;
    rowWidth += width;
    if (rowWidth > kMaxXRefRowWidth) return std::nullopt;
  }
  if (rowWidth == 0) return std::nullopt;

  const auto decoded = decodeStream(*object->stream, dictionary, rowWidth);
  if (!decoded) return std::nullopt;

  const auto indexValue = dictionaryValue("Index", dictionary);
  auto index = integerArray(indexValue ? std::optional<ByteView>(*indexValue) : std::nullopt);
  // Without a usable "Index" the rows number from 0 up to "Size". With neither, no rows are read,
  // but the section is still returned with its trailer keys.
  if (index.empty()) {
    if (const auto size = integerValue("Size", dictionary)) index = {0, *size};
  }

  XRefSection section;
  const auto decodedLength = static_cast<std::int64_t>(decoded->size());
  std::int64_t cursor = 0;
  bool exhausted = false;
  // A last number without a partner is ignored.
  for (std::size_t pair = 0; pair + 1 < index.size() && !exhausted; pair += 2) {
    const std::int64_t firstNumber = index[pair];
    const std::int64_t count = index[pair + 1];
    // Negative numbers, or numbers that would overflow, end the reading like rows that do not fit.
    if (firstNumber < 0 || count < 0 || firstNumber > std::numeric_limits<std::int64_t>::max() - count) break;
    // The declared count may far exceed the data, so room is made only for the rows the remaining
    // bytes can hold.
    section.entries.reserveMore(static_cast<std::size_t>(std::min(count, (decodedLength - cursor) / rowWidth)));
    for (std::int64_t k = 0; k < count; ++k) {
      // An incomplete last row is dropped, and the flag ends the outer loop too, since later
      // subsections would have no bytes left.
      if (cursor + rowWidth > decodedLength) {
        exhausted = true;
        break;
      }
      const std::uint8_t* row = decoded->data() + cursor;
      // The cursor moves before any row is skipped, so each following row keeps its place.
      cursor += rowWidth;
      // A type field of width 0 means type 1. With widths 1, 2 and 1, the row 01 01 2C 00 gives
      // type 1, offset 300 and generation 0. Types other than 1 and 2 leave no entry.
      const std::int64_t type = widths[0] == 0 ? 1 : bigEndianField(row, widths[0]);
      const std::int64_t field2 = bigEndianField(row + widths[0], widths[1]);
      const std::int64_t field3 = bigEndianField(row + widths[0] + widths[1], widths[2]);
      if (!readsObjectNumber(firstNumber, k)) continue;
      if (type == 1)
        section.entries.add(firstNumber + k, XRefEntry{XRefEntry::Uncompressed{field2, field3}});
      else if (type == 2)
        section.entries.add(firstNumber + k, XRefEntry{XRefEntry::Compressed{field2, field3}});
    }
  }
  readTrailerKeys(dictionary, section);
  section.isXRefStream = true;
  return section;
}

// Reads the value at offset and, if one follows, its stream data. A stream whose length is unknown
// or does not fit is left out while the value is still returned, so callers that need the data
// must check for it.
std::optional<ObjectReading> readObject(ByteView data, std::int64_t offset, const ObjectResolver& resolver) {
  const std::int64_t n = byteCount(data);
  if (offset < 0 || offset >= n) return std::nullopt;
  // The header ("N G obj") is stepped over without being checked.
  std::int64_t i = skipWhitespaceAndComments(data, offset);
  i = skipWhitespaceAndComments(data, tokenEnd(data, i));
  i = skipWhitespaceAndComments(data, tokenEnd(data, i));
  // Matched by its three letters and not as a token, so the value may follow directly, as in
  // "obj<<".
  if (startsWith(data, i, "obj")) i += 3;
  const std::int64_t start = skipWhitespaceAndComments(data, i);
  const auto end = valueEnd(data, start);
  if (!end) return std::nullopt;

  ObjectReading reading;
  const ByteView value = data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(*end - start));
  if (data[static_cast<std::size_t>(start)] == '<')
    reading.dictionary.emplace(value.begin(), value.end());
  else
    reading.literal = std::string(trimmedText(latin1View(value)));

  if (const auto dataStart = streamDataStart(data, *end)) {
    const std::int64_t s = *dataStart;
    const auto length = streamLength(reading.dictionary ? std::optional<ByteView>(*reading.dictionary) : std::nullopt,
                                     resolver);
    // Comparing with n - s avoids the overflow that s + length could cause with a huge declared
    // length.
    if (length && *length >= 0 && *length <= n - s) {
      const auto stream = data.subspan(static_cast<std::size_t>(s), static_cast<std::size_t>(*length));
      reading.stream.emplace(stream.begin(), stream.end());
    }
  }
  return reading;
}

std::optional<std::int64_t> streamDataStart(ByteView bytes, std::int64_t valueEnd) {
  const std::int64_t n = byteCount(bytes);
  std::int64_t s = skipWhitespaceAndComments(bytes, valueEnd);
  if (!startsWith(bytes, s, "stream")) return std::nullopt;
  s += 6;
  // At most one line break is skipped: after "stream" and CR LF the data starts 8 bytes past the
  // keyword's first letter, and further blank lines belong to the data.
  if (s < n && bytes[static_cast<std::size_t>(s)] == 0x0D) ++s;
  if (s < n && bytes[static_cast<std::size_t>(s)] == 0x0A) ++s;
  return s;
}

// A direct integer wins; otherwise the reference is looked up through resolver, and without one
// the length stays unknown. The result may be negative or too large, so the caller has to check
// its range.
std::optional<std::int64_t> streamLength(std::optional<ByteView> dictionary, const ObjectResolver& resolver) {
  if (!dictionary) return std::nullopt;
  if (const auto direct = integerValue("Length", *dictionary)) return direct;
  const auto reference = referenceValue("Length", *dictionary);
  if (!reference || !resolver) return std::nullopt;
  const auto literal = resolver(*reference);
  if (!literal || literal->empty()) return std::nullopt;
  return decimalInteger(*literal);
}

// The name comes back without its "/" and with any "#" escapes still undecoded, so "/XRef" gives
// "XRef". A value that is not a name gives an absent result.
std::optional<std::string> nameValue(std::string_view key, ByteView dictionary) {
  const auto value = dictionaryValue(key, dictionary);
  if (!value) return std::nullopt;
  const std::string_view text = trimmedText(latin1View(*value));
  if (text.empty() || text.front() != '/') return std::nullopt;
  return std::string(text.substr(1));
}

std::vector<std::int64_t> integerArray(std::optional<ByteView> bytes) {
  std::vector<std::int64_t> numbers;
  if (!bytes) return numbers;
  // Pieces that are not integers are dropped without leaving a gap: "[1 2.5 3]" gives 1 and 3, so
  // positions in the result can differ from those in the array.
  for (const auto& piece : splitOnAnyOf(latin1View(*bytes), "[]<> \n\r\t/")) {
    if (const auto number = decimalInteger(piece)) numbers.push_back(*number);
  }
  return numbers;
}

// Takes either a bare string or an array that begins with one: "[<AB> <CD>]" gives the byte AB.
std::optional<Bytes> firstStringBytes(ByteView value) {
  const auto n = static_cast<std::int64_t>(value.size());
  std::int64_t i = skipWhitespaceAndComments(value, 0);
  if (i < n && value[static_cast<std::size_t>(i)] == '[') i = skipWhitespaceAndComments(value, i + 1);
  if (i >= n) return std::nullopt;
  return stringBytes(value.subspan(static_cast<std::size_t>(i)));
}

SectionChain readSectionChain(ByteView data) {
  const auto startxref = findStartXRef(data);
  if (!startxref) throw OriginalFormSaveError::noStartXRef();

  SectionChain chain;
  chain.startxref = *startxref;
  std::optional<std::int64_t> root;
  std::int64_t largestSize = 0;
  // A /Prev that leads back to a section already read would only read it again; stop there instead.
  std::set<std::int64_t> visited;
  std::vector<XRefEntryMap> sectionEntries;
  std::int64_t offset = *startxref;
  // The cap bounds the work on a very long chain; the sections read up to that point are still
  // used.
  while (sectionEntries.size() < static_cast<std::size_t>(core::limits::kMaxXRefSections)) {
    if (!visited.insert(offset).second) break;
    auto section = readSection(data, offset);
    // An unreadable section ends the chain without an error of its own. If it is the first one, no
    // root has been found and noRoot is thrown below.
    if (!section) break;
    // These values come from the newest section alone and are not filled in from older ones,
    // unlike the root, which is taken from the newest section that has it.
    if (sectionEntries.empty()) {
      chain.usesXRefStream = section->isXRefStream;
      chain.encryptID = section->encrypt;
      chain.infoID = section->info;
      chain.idToken = section->idToken;
    }
    if (!root) root = section->root;
    largestSize = std::max(largestSize, section->size);
    // Only the entries are moved out, so the section's "Prev" can still be read afterwards. The
    // maps are added newest first, the order mergedNewestFirst relies on.
    sectionEntries.push_back(std::move(section->entries));
    if (!section->previous) break;
    offset = *section->previous;
  }
  chain.entries = XRefEntryMap::mergedNewestFirst(std::move(sectionEntries));
  if (!root) throw OriginalFormSaveError::noRoot();
  chain.root = *root;
  chain.maxID = chain.entries.largestObjectNumber();
  // Keeps size above every object number even when the declared sizes are too small: a largest
  // "Size" of 10 with object 14 present gives 15.
  chain.size = std::max(largestSize, chain.maxID + 1);
  return chain;
}

}  // namespace objects
