/*
 * Answers whether a font can show a text, first through its character map and then through glyph
 * names. The name lookup serves fonts whose map lacks a character although the glyph is there.
 */
#include "forms/GlyphCoverage.h"

#include <algorithm>

#include <QString>
#include <QStringList>

#include "platform/text/Unicode.h"

namespace forms::DocumentFont {

bool coversText(QStringView text, const text::Font& font) {
  const auto mapped = font.glyphsForUnits(text);
  return std::none_of(mapped.begin(), mapped.end(), [](text::GlyphId glyph) { return glyph == 0; });
}

std::optional<std::vector<text::GlyphId>> glyphs(QStringView text, const text::Font& font) {
  std::vector<text::GlyphId> result;
  // Going by clusters keeps one result per visible character; a single character without a glyph
  // discards the whole list.
  for (const QString& character : text::graphemeClusters(text)) {
    const auto glyph = characterGlyph(character, font);
    if (!glyph) return std::nullopt;
    result.push_back(*glyph);
  }
  return result;
}

std::optional<text::GlyphId> characterGlyph(QStringView character, const text::Font& font) {
  // The size test comes first, so front() has exactly one glyph to return.
  if (character.size() == 1 && coversText(character, font)) return font.glyphsForUnits(character).front();
  if (const auto name = fallbackGlyphName(character)) {
    if (const text::GlyphId glyph = font.glyphNamed(*name); glyph != 0) return glyph;
  }
  return std::nullopt;
}

std::optional<std::string> fallbackGlyphName(QStringView character) {
  if (character.size() != 1) return std::nullopt;  // one scalar below U+0080 is one UTF-16 unit
  // The named cases must precede the range test below: U+2019 lies above 0x80 and would otherwise
  // get no name.
  switch (character.front().unicode()) {
    case u' ':
      return "space";
    case u'-':
      return "hyphen";
    case u'\'':
      return "quotesingle";
    case u'\u2019':
      return "quoteright";
    default:
      break;
  }
  const char16_t unit = character.front().unicode();
  if (unit < 0x80) return std::string(1, char(unit));
  return std::nullopt;
}

}  // namespace forms::DocumentFont
