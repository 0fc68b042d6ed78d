/*
 * Works out which characters a simple font can show and converts text to its codes and back.
 * appearanceFontCoverage walks from the stream's resources to the font dictionary, and
 * fontCoverage builds a table from code to character in which 0 marks a code that must not be
 * used. For an embedded font the program's bytes are kept as well, and encode and decode ask it
 * for glyphs after consulting the table.
 */
#include "document/AppearanceFontCoverage.h"

#include "document/ResolvedValues.h"
#include "objects/Dictionary.h"
#include "objects/XRefSections.h"
#include "document/AppearanceFontServices.h"

namespace document {
namespace {

// A name other than these three gives nothing, and fontCoverage then gives up on the font.
std::optional<SingleByteEncoding> namedEncoding(const std::string& name) {
  if (name == "WinAnsiEncoding") return winAnsiEncoding();
  if (name == "MacRomanEncoding") return macRomanEncoding();
  if (name == "StandardEncoding") return standardEncoding();
  return std::nullopt;
}

// Codes named in a /Differences array show other glyphs than the base encoding says: they are dropped.
void dropDifferences(SingleByteEncoding& encoding, core::ByteView differences) {
  const std::string_view text = objects::latin1View(differences);
  int code = -1;
  std::size_t k = 0;
  while (k < text.size()) {
    const char c = text[k];
    if (c == '/') {
      ++k;
      while (k < text.size() && !objects::isDelimiter(static_cast<std::uint8_t>(text[k]))) ++k;
      // A name takes the current code and moves it on by one: "[65/A/B]" clears codes 65 and 66.
      if (code >= 0 && code < 256) encoding[static_cast<std::size_t>(code)] = 0;
      ++code;
    } else if (c >= '0' && c <= '9') {
      std::size_t e = k;
      while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
      // At most six digits are parsed, though the whole run is passed over: 1234567 is read as
      // 123456, which the range check for names then ignores.
      code = objects::decimalInteger(text.substr(k, std::min<std::size_t>(e - k, 6))).value_or(-1);
      k = e;
    } else {
      ++k;
    }
  }
}

// The first key present decides: if its value does not lead to a stream, the later keys are not
// tried.
std::optional<core::Bytes> embeddedProgram(objects::PDFGraph& graph, core::ByteView descriptor) {
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    const auto value = objects::dictionaryValue(key, descriptor);
    if (!value) continue;
    const auto id = referencedObject(*value);
    const auto object = id ? graph.object(*id) : std::nullopt;
    if (!object || !object->stream) return std::nullopt;
    return object->stream;
  }
  return std::nullopt;
}

// Tests only for the key, so a font whose program cannot be read still counts as embedded and is
// refused by fontCoverage, not treated as a standard font.
bool isEmbedded(core::ByteView descriptor) {
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
    if (objects::dictionaryValue(key, descriptor)) return true;
  return false;
}

}  // namespace

// Without a program the encoding table alone decides. Spaces are taken out first, since they leave
// no ink and a program without a glyph for them can still show the text.
bool FontCoverage::programShows(std::u16string_view characters) const {
  if (!program_) return true;
  std::u16string inked;
  for (char16_t c : characters)
    if (c != u' ') inked += c;
  return fontProgramShows(*program_, inked);
}

std::optional<core::Bytes> FontCoverage::encode(const QString& text) const {
  auto bytes = encodeText(text, encoding_);
  if (!bytes) return bytes;
  std::u16string shown;
  // The codes go back through the table, so the program is asked about the characters the font
  // assigns to them.
  for (std::uint8_t code : *bytes) shown += encoding_[code];
  if (!programShows(shown)) return std::nullopt;
  return bytes;
}

std::optional<QString> FontCoverage::decode(core::ByteView codes) const {
  std::u16string shown;
  for (std::uint8_t code : codes) {
    if (encoding_[code] == 0) return std::nullopt;
    shown += encoding_[code];
  }
  if (!programShows(shown)) return std::nullopt;
  return QString::fromStdU16String(shown);
}

std::optional<FontCoverage> fontCoverage(objects::PDFGraph& graph, core::ByteView font) {
  const auto subtype = objects::nameValue("Subtype", font);
  if (subtype != "Type1" && subtype != "TrueType" && subtype != "MMType1") return std::nullopt;
  const auto descriptor = dictionaryUnder(graph, font, "FontDescriptor");
  const bool embedded = descriptor && isEmbedded(*descriptor);
  const std::string baseFont = objects::nameValue("BaseFont", font).value_or("");
  // These two have built-in encodings of their own, so the Latin tables would name the wrong
  // characters.
  if (baseFont == "Symbol" || baseFont == "ZapfDingbats") return std::nullopt;

  std::optional<SingleByteEncoding> encoding;
  const auto encodingValue = objects::dictionaryValue("Encoding", font);
  if (const auto name = objects::nameValue("Encoding", font)) {
    encoding = namedEncoding(*name);
  } else if (encodingValue) {
    const auto dictionary = resolvedDictionary(graph, *encodingValue);
    if (!dictionary) return std::nullopt;
    // An embedded font without /BaseEncoding starts from the encoding inside its program, which is
    // not read here; encoding then stays empty and the font is refused below.
    if (const auto base = objects::nameValue("BaseEncoding", *dictionary))
      encoding = namedEncoding(*base);
    else if (!embedded)
      encoding = standardEncoding();
    if (encoding)
      if (const auto differences = objects::dictionaryValue("Differences", *dictionary))
        dropDifferences(*encoding, *differences);
  } else if (!embedded) {
    encoding = standardEncoding();
  }
  if (!encoding) return std::nullopt;

  // Codes outside /FirstChar.../LastChar have no width of their own.
  const auto first = objects::integerValue("FirstChar", font);
  const auto last = objects::integerValue("LastChar", font);
  // With /FirstChar 32 and /LastChar 126, codes 0 to 31 and 127 to 255 are cleared. If either key
  // is absent, the table stays as it is.
  if (first && last)
    for (int code = 0; code < 256; ++code)
      if (code < *first || code > *last) (*encoding)[static_cast<std::size_t>(code)] = 0;

  std::optional<core::Bytes> program;
  if (embedded) {
    program = embeddedProgram(graph, *descriptor);
    if (!program) return std::nullopt;
  }
  return FontCoverage(*encoding, std::move(program));
}

std::optional<FontCoverage> appearanceFontCoverage(objects::PDFGraph& graph, core::ByteView streamDictionary,
                                                   const std::string& name) {
  if (name.empty()) return std::nullopt;
  const auto resources = dictionaryUnder(graph, streamDictionary, "Resources");
  if (!resources) return std::nullopt;
  const auto fonts = dictionaryUnder(graph, *resources, "Font");
  if (!fonts) return std::nullopt;
  const auto font = dictionaryUnder(graph, *fonts, name);
  if (!font) return std::nullopt;
  return fontCoverage(graph, *font);
}

}  // namespace document
