/*
 * Turns the strings an appearance stream shows back into text. shownText scans the stream for its
 * string operands, loads a FontReader once for each font resource they use, and joins the decoded
 * pieces in order; one piece that cannot be read makes the whole result nothing. For composite
 * fonts the reader depends on a map parsed from the /ToUnicode stream, first cut into sections,
 * then into tokens, then into codes and their text.
 */
#include "document/AppearanceShownText.h"

#include <map>

#include "document/AppearanceFontCoverage.h"
#include "document/ResolvedValues.h"
#include "document/TextOperands.h"
#include "objects/Dictionary.h"
#include "objects/Syntax.h"
#include "objects/XRefSections.h"

namespace document {
namespace {

using ToUnicodeMap = std::map<std::uint32_t, QString>;

std::optional<std::uint32_t> hexCode(std::string_view hex) {
  // Eight hex digits are the most that fit in 32 bits.
  if (hex.empty() || hex.size() > 8) return std::nullopt;
  std::uint32_t code = 0;
  for (char c : hex) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    code = code * 16 + static_cast<std::uint32_t>(digit);
  }
  return code;
}

// Each four digits are one UTF-16 unit, so "D83DDE00" gives a surrogate pair, which is one
// character. A remainder of fewer than four digits is dropped.
QString utf16FromHex(std::string_view hex) {
  QString text;
  for (std::size_t k = 0; k + 4 <= hex.size(); k += 4)
    if (const auto unit = hexCode(hex.substr(k, 4))) text += QChar(static_cast<char16_t>(*unit));
  return text;
}

// The "<...>" tokens of a CMap section, as hex digits; "[" and "]" stand as tokens of their own.
std::vector<std::string> cmapTokens(std::string_view section) {
  std::vector<std::string> tokens;
  for (std::size_t k = 0; k < section.size(); ++k) {
    const char c = section[k];
    if (c == '<') {
      const std::size_t close = section.find('>', k);
      // A "<" that is never closed ends the scan, and the tokens found so far are kept.
      if (close == std::string_view::npos) break;
      std::string hex;
      for (char h : section.substr(k + 1, close - k - 1))
        if (!objects::isWhitespace(static_cast<std::uint8_t>(h))) hex += h;
      tokens.push_back(std::move(hex));
      k = close;
    } else if (c == '[' || c == ']') {
      tokens.emplace_back(1, c);
    }
  }
  return tokens;
}

// Ranges are bounded: a crafted map may not make the reader hold millions of entries.
constexpr std::uint32_t kLargestRange = 0x10000;

void readCharSection(std::string_view section, ToUnicodeMap& map) {
  const auto tokens = cmapTokens(section);
  // Tokens come in pairs of code and text; a last one without a partner is ignored, and a repeated
  // code takes the later text.
  for (std::size_t k = 0; k + 1 < tokens.size(); k += 2)
    if (const auto code = hexCode(tokens[k])) map[*code] = utf16FromHex(tokens[k + 1]);
}

void readRangeSection(std::string_view section, ToUnicodeMap& map) {
  const auto tokens = cmapTokens(section);
  std::size_t k = 0;
  while (k + 2 < tokens.size()) {
    const auto low = hexCode(tokens[k]);
    const auto high = hexCode(tokens[k + 1]);
    // A bad range ends the section, as the tokens after it can no longer be trusted to line up in
    // threes; entries already stored stay.
    if (!low || !high || *high < *low || *high - *low >= kLargestRange) return;
    if (tokens[k + 2] == "[") {
      std::size_t t = k + 3;
      // An array gives each code its own text: <0010> <0012> [<0041> <0042>] maps 0x10 to "A" and
      // 0x11 to "B", and 0x12 gets no entry because the array ends first.
      for (std::uint32_t code = *low; t < tokens.size() && tokens[t] != "]" && code <= *high; ++t, ++code)
        map[code] = utf16FromHex(tokens[t]);
      while (t < tokens.size() && tokens[t] != "]") ++t;
      // Steps past the "]" so that the next range starts on its low code.
      k = t + 1;
      continue;
    }
    const QString first = utf16FromHex(tokens[k + 2]);
    for (std::uint32_t code = *low; code <= *high && !first.isEmpty(); ++code) {
      QString text = first;
      // Only the last unit counts up: <0020> <0022> <0041> maps 0x20, 0x21 and 0x22 to "A", "B"
      // and "C".
      text[text.size() - 1] = QChar(static_cast<char16_t>(first.back().unicode() + (code - *low)));
      map[code] = text;
    }
    k += 3;
  }
}

ToUnicodeMap parseToUnicode(core::ByteView cmap) {
  ToUnicodeMap map;
  const std::string_view text = objects::latin1View(cmap);
  // All bfchar sections are read before the bfrange sections, so a range replaces a single entry
  // for the same code.
  for (const auto& [begin, end, read] :
       {std::tuple{"beginbfchar", "endbfchar", &readCharSection}, std::tuple{"beginbfrange", "endbfrange", &readRangeSection}}) {
    std::size_t at = 0;
    while ((at = text.find(begin, at)) != std::string_view::npos) {
      const std::size_t start = at + std::string_view(begin).size();
      const std::size_t stop = text.find(end, start);
      if (stop == std::string_view::npos) break;
      read(text.substr(start, stop - start), map);
      // Goes on from the end marker, so that the text of this section is not searched again.
      at = stop;
    }
  }
  return map;
}

// How one font resource turns shown bytes back into text.
class FontReader {
 public:
  static std::optional<FontReader> load(objects::PDFGraph& graph, core::ByteView font) {
    if (objects::nameValue("Subtype", font) != "Type0") {
      auto coverage = fontCoverage(graph, font);
      if (!coverage) return std::nullopt;
      FontReader reader;
      reader.simple_ = std::move(coverage);
      return reader;
    }
    const auto encoding = objects::nameValue("Encoding", font);
    // Under the Identity encodings each code is exactly two bytes, which decode relies on; another
    // CMap could split the string differently.
    if (encoding != "Identity-H" && encoding != "Identity-V") return std::nullopt;
    const auto value = objects::dictionaryValue("ToUnicode", font);
    const auto id = value ? referencedObject(*value) : std::nullopt;
    const auto object = id ? graph.object(*id) : std::nullopt;
    if (!object || !object->stream) return std::nullopt;
    FontReader reader;
    reader.toUnicode_ = parseToUnicode(*object->stream);
    return reader;
  }

  std::optional<QString> decode(core::ByteView codes) const {
    if (simple_) return simple_->decode(codes);
    if (codes.size() % 2 != 0) return std::nullopt;
    QString text;
    for (std::size_t k = 0; k < codes.size(); k += 2) {
      // High byte first: the bytes 00 41 form code 0x0041.
      const std::uint32_t code = (std::uint32_t(codes[k]) << 8) | codes[k + 1];
      const auto found = toUnicode_.find(code);
      // Code 0 is the missing glyph in an Identity-encoded face.
      if (code == 0 || found == toUnicode_.end()) return std::nullopt;
      text += found->second;
    }
    return text;
  }

 private:
  std::optional<FontCoverage> simple_;
  ToUnicodeMap toUnicode_;
};

}  // namespace

std::optional<QString> shownText(objects::PDFGraph& graph, core::ByteView streamDictionary, core::ByteView stream) {
  const TextOperators operators = scanTextOperators(stream);
  const auto resources = dictionaryUnder(graph, streamDictionary, "Resources");
  const auto fonts = resources ? dictionaryUnder(graph, *resources, "Font") : std::nullopt;
  std::map<std::string, std::optional<FontReader>> readers;
  QString text;
  for (const TextOperand& operand : operators.shown) {
    // A new entry starts out empty and stays so when the font is missing or cannot be loaded,
    // which the check below turns into no result.
    auto [entry, added] = readers.try_emplace(operand.fontResource);
    if (added && fonts && !operand.fontResource.empty())
      if (const auto font = dictionaryUnder(graph, *fonts, operand.fontResource))
        entry->second = FontReader::load(graph, *font);
    if (!entry->second) return std::nullopt;
    // begin and end are offsets into the same stream that was scanned, so the operand can be cut
    // straight out of it.
    const auto bytes = objects::stringBytes(stream.subspan(static_cast<std::size_t>(operand.begin),
                                                           static_cast<std::size_t>(operand.end - operand.begin)));
    if (!bytes) return std::nullopt;
    const auto decoded = entry->second->decode(*bytes);
    if (!decoded) return std::nullopt;
    text += *decoded;
  }
  // A stream that shows no strings gives empty text, not nothing, and so matches an empty value.
  return text;
}

// "AB 12" and "A B12" count as the same; letter case and the order of characters still matter.
bool showsSameText(const QString& shown, const QString& value) {
  const auto withoutSpaces = [](const QString& text) {
    QString kept;
    for (QChar c : text)
      if (!c.isSpace()) kept += c;
    return kept;
  };
  return withoutSpaces(shown) == withoutSpaces(value);
}

}  // namespace document
