#include "document/EmbeddedTextAppearance.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "document/AppearanceFontServices.h"
#include "document/DictionaryEdits.h"
#include "document/RecentResults.h"
#include "document/ResolvedValues.h"
#include "objects/Dictionary.h"
#include "objects/PDFGraph.h"
#include "objects/OriginalFormSaveError.h"
#include "platform/core/Zlib.h"

namespace document {
namespace {

// The drawn page holds one line of text; more objects than this mean something went wrong.
constexpr std::size_t kMaxCarriedObjects = 64;

QString oneLine(QString text) {
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
  return text;
}

bool isRegular(std::uint8_t b) {
  return !objects::isWhitespace(b) && !objects::isDelimiter(b) && b != ')' && b != '{' && b != '}' && b != '%';
}

std::optional<std::int64_t> digitsAt(ByteView bytes, std::size_t& k) {
  const std::size_t start = k;
  while (k < bytes.size() && bytes[k] >= '0' && bytes[k] <= '9') ++k;
  if (k == start || k - start > 12) return std::nullopt;
  return objects::decimalInteger(objects::latin1View(bytes.subspan(start, k - start)));
}

}  // namespace

namespace {

// Walks the bytes, copying them, and hands every indirect reference "N G R" outside strings to `visit`,
// which gives replacement text or nothing (keep it).
template <typename Visit>
Bytes withReferences(ByteView bytes, Visit&& visit) {
  Bytes out;
  out.reserve(bytes.size());
  std::size_t k = 0;
  while (k < bytes.size()) {
    const std::uint8_t c = bytes[k];
    if (c == '(') {
      const auto end = objects::literalStringEnd(bytes, static_cast<std::int64_t>(k));
      const std::size_t stop = end ? static_cast<std::size_t>(*end) : bytes.size();
      out.insert(out.end(), bytes.begin() + k, bytes.begin() + stop);
      k = stop;
      continue;
    }
    const bool tokenStart = k == 0 || !isRegular(bytes[k - 1]);
    if (tokenStart && c >= '0' && c <= '9') {
      std::size_t j = k;
      const auto number = digitsAt(bytes, j);
      std::size_t g = j;
      while (g < bytes.size() && objects::isWhitespace(bytes[g])) ++g;
      std::size_t r = g;
      const auto generation = g > j ? digitsAt(bytes, r) : std::nullopt;
      std::size_t e = r;
      while (e < bytes.size() && objects::isWhitespace(bytes[e])) ++e;
      const bool reference = number && generation && e > r && e < bytes.size() && bytes[e] == 'R' &&
                             (e + 1 == bytes.size() || !isRegular(bytes[e + 1]));
      if (reference) {
        if (const std::optional<std::string> replacement = visit(*number)) {
          appendText(out, *replacement);
          k = e + 1;
          continue;
        }
      }
      out.insert(out.end(), bytes.begin() + k, bytes.begin() + j);
      k = j;
      continue;
    }
    out.push_back(c);
    ++k;
  }
  return out;
}

}  // namespace

Bytes renumberedReferences(ByteView bytes, const std::vector<std::pair<std::int64_t, std::int64_t>>& map) {
  return withReferences(bytes, [&](std::int64_t number) -> std::optional<std::string> {
    const auto mapped = std::find_if(map.begin(), map.end(), [&](const auto& p) { return p.first == number; });
    if (mapped == map.end()) return std::nullopt;
    return std::to_string(mapped->second) + " 0 R";
  });
}

std::vector<std::int64_t> referencesIn(ByteView bytes) {
  std::vector<std::int64_t> numbers;
  withReferences(bytes, [&](std::int64_t number) -> std::optional<std::string> {
    numbers.push_back(number);
    return std::nullopt;
  });
  return numbers;
}

namespace {

// What drawn pages give appearances, before their objects are numbered into an update: each page's content
// and resources, and every object they reach, once, in the order met, streams compressed.
struct ReadPages {
  std::vector<Bytes> contents;
  std::vector<Bytes> resources;
  std::vector<std::int64_t> ids;         // the objects' numbers in the drawn file
  std::vector<CarriedObject> objects;    // with the drawn file's numbers
};

std::optional<ReadPages> readDrawnPages(Bytes drawnBytes) {
  objects::PDFGraph drawn(std::move(drawnBytes));
  const auto catalogue = drawn.object(drawn.root());
  if (!catalogue || !catalogue->dictionary) return std::nullopt;
  std::vector<std::int64_t> pages;
  if (const auto tree = objects::referenceValue("Pages", *catalogue->dictionary)) drawn.collectPageIDs(*tree, pages);
  if (pages.empty()) return std::nullopt;

  ReadPages result;
  std::deque<std::int64_t> queue;
  const auto meet = [&](ByteView bytes) {
    for (std::int64_t id : referencesIn(bytes)) {
      if (std::find(result.ids.begin(), result.ids.end(), id) != result.ids.end()) continue;
      result.ids.push_back(id);
      queue.push_back(id);
    }
  };
  for (const std::int64_t pageID : pages) {
    const auto page = drawn.object(pageID);
    if (!page || !page->dictionary) return std::nullopt;
    const auto contents = objects::dictionaryValue("Contents", *page->dictionary);
    if (!contents) return std::nullopt;
    Bytes& content = result.contents.emplace_back();
    for (std::int64_t id : referencesIn(*contents)) {
      const auto part = drawn.object(id);
      if (!part || !part->stream) return std::nullopt;
      content.insert(content.end(), part->stream->begin(), part->stream->end());
      content.push_back('\n');
    }
    const auto resourcesValue = objects::dictionaryValue("Resources", *page->dictionary);
    const auto resources = resourcesValue ? resolvedDictionary(drawn, *resourcesValue) : std::nullopt;
    if (!resources) return std::nullopt;
    result.resources.push_back(*resources);
    // Every object the resources reach, in the order they are met.
    meet(*resources);
  }
  while (!queue.empty()) {
    if (result.ids.size() > kMaxCarriedObjects * pages.size()) return std::nullopt;
    auto object = drawn.object(queue.front());
    queue.pop_front();
    if (!object) return std::nullopt;
    if (object->dictionary) meet(*object->dictionary);
    if (object->literal) meet(core::bytesOf(*object->literal));
    CarriedObject carried{object->id, {}, std::nullopt};
    carried.dictionary = object->dictionary ? *object->dictionary : core::bytesOf(object->literal.value_or("null"));
    if (object->stream) {
      auto packed = core::deflate(*object->stream, object->stream->size() + 1024);
      if (!packed) return std::nullopt;
      Bytes dictionary = removingDictionaryKey(carried.dictionary, "DecodeParms");
      dictionary = settingDictionaryKey(dictionary, "Filter", "/FlateDecode");
      carried.dictionary = settingDictionaryKey(dictionary, "Length", std::to_string(packed->size()));
      carried.stream = std::move(*packed);
    }
    result.objects.push_back(std::move(carried));
  }
  return result;
}

// The pages read last, by their bytes. The same lines drawn again give the same pages (the drawing keeps
// them too), and reading them back, compressing their cut fonts again included, costs more than the rest
// of a save of a large form.
std::shared_ptr<const ReadPages> readPages(Bytes drawnBytes) {
  static RecentResults<Bytes, std::shared_ptr<const ReadPages>> pages(32);
  if (auto known = pages.find(drawnBytes)) return *known;
  Bytes key = drawnBytes;
  auto read = readDrawnPages(std::move(drawnBytes));
  if (!read) return nullptr;
  auto page = std::make_shared<const ReadPages>(std::move(*read));
  pages.add(std::move(key), page);
  return page;
}

// The drawn pages' appearances with their objects numbered: each object takes the number `numberFor` gives
// next, in the order of `objects`.
SharedEmbeddedAppearances numbered(const ReadPages& pages, const std::function<std::int64_t()>& numberFor) {
  std::vector<std::pair<std::int64_t, std::int64_t>> numbers;
  for (std::int64_t id : pages.ids) numbers.emplace_back(id, numberFor());
  SharedEmbeddedAppearances result;
  result.contents = pages.contents;
  for (const Bytes& resources : pages.resources)
    result.resources.emplace_back(objects::latin1View(renumberedReferences(resources, numbers)));
  for (std::size_t k = 0; k < pages.objects.size(); ++k) {
    const CarriedObject& object = pages.objects[k];
    result.objects.push_back({numbers[k].second, renumberedReferences(object.dictionary, numbers), object.stream});
  }
  return result;
}

}  // namespace

std::optional<EmbeddedAppearance> embeddedTextAppearance(const QString& text, const LineStyle& style,
                                                         const AppearanceFrame& frame,
                                                         const std::function<std::int64_t()>& numberFor) {
  std::shared_ptr<const ReadPages> pages;
  try {
    auto drawnBytes = drawnLinePage(oneLine(text), style, frame);
    if (!drawnBytes) return std::nullopt;
    pages = readPages(std::move(*drawnBytes));
  } catch (const objects::OriginalFormSaveError&) {
    // The drawn page could not be read back.
    return std::nullopt;
  }
  if (!pages || pages->contents.size() != 1) return std::nullopt;
  // Numbered once all objects are known, so that a failure takes no numbers.
  SharedEmbeddedAppearances drawn = numbered(*pages, numberFor);
  return EmbeddedAppearance{std::move(drawn.contents.front()), std::move(drawn.resources.front()), std::move(drawn.objects)};
}

std::optional<SharedEmbeddedAppearances> embeddedTextAppearances(std::vector<LineToDraw> lines,
                                                                 const std::function<std::int64_t()>& numberFor) {
  for (LineToDraw& line : lines) line.text = oneLine(line.text);
  std::shared_ptr<const ReadPages> pages;
  try {
    auto drawnBytes = drawnLinePages(lines);
    if (!drawnBytes) return std::nullopt;
    pages = readPages(std::move(*drawnBytes));
  } catch (const objects::OriginalFormSaveError&) {
    return std::nullopt;
  }
  if (!pages || pages->contents.size() != lines.size()) return std::nullopt;
  return numbered(*pages, numberFor);
}

}  // namespace document
