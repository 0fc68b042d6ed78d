/*
 * Pins down how text is turned into glyphs of a given font. A character is looked up in the font's
 * character map first and then by a glyph name, which fallbackGlyphName supplies for a small set
 * of characters. coversText accepts the map alone, so text can have glyphs and still not count as
 * covered. Most fonts are built in memory, which makes the expected glyph numbers independent of
 * the installed fonts.
 */
#include "forms/GlyphCoverage.h"

#include <gtest/gtest.h>

#include "TestFont.h"
#include "platform/text/FontService.h"

namespace forms::DocumentFont {
namespace {

using formstest::makeTrueTypeFont;
using formstest::TestGlyph;
using Glyphs = std::vector<text::GlyphId>;

// Glyphs 1.. in this order: a mapped "b", then glyphs reachable only by name.
text::Font namedGlyphFont() {
  // The position in this list is the glyph number the tests expect: "b" is 1, "A" 2, and so on to
  // "7" at 8. A new glyph belongs at the end, or the numbers in the rows shift.
  const std::vector<TestGlyph> glyphs = {{u'b', "b"}, {std::nullopt, "A"}, {std::nullopt, "quoteright"},
                                         {std::nullopt, "space"}, {std::nullopt, "hyphen"}, {std::nullopt, "quotesingle"},
                                         {u'\u00e9', "eacute"}, {std::nullopt, "7"}};
  return *text::FontService::fontFromData(makeTrueTypeFont("NamedGlyphs", glyphs), 12);
}

TEST(CoversText, NeedsAGlyphForEveryUnit) {
  // The space is part of the font on purpose: "cab a" would not be covered without it.
  const text::Font font = *text::FontService::fontFromData(makeTrueTypeFont("CoverAbc", u"abc "), 12);
  EXPECT_TRUE(coversText(u"", font));
  EXPECT_TRUE(coversText(u"cab a", font));
  EXPECT_FALSE(coversText(u"abd", font));
  EXPECT_FALSE(coversText(u"a.", font));  // punctuation counts like anything else
  // An emoji takes two UTF-16 units, and even the system font is expected not to cover it.
  EXPECT_FALSE(coversText(QString::fromUtf8("\xF0\x9F\x98\x80"), text::FontService::systemFont(12)));
}

TEST(Glyphs, GiveOneGlyphPerCharacterThroughTheMapOrTheGlyphName) {
  const text::Font font = namedGlyphFont();
  struct Row {
    QString text;
    // nullopt means that at least one character has no glyph, which spoils the whole text; an
    // empty list is the valid answer for empty text.
    std::optional<Glyphs> glyphs;
    bool covered;
  };
  // "Ab c" shows the all-or-nothing rule: A, b and the space would give 2, 1 and 4, but c has
  // neither mapping nor name, so there is no result.
  const std::vector<Row> rows = {
      {"", Glyphs{}, true},
      {"b", Glyphs{1}, true},
      {"A", Glyphs{2}, false},  // not in the map, but a glyph of that one-character name
      {QString(QChar(0x2019)), Glyphs{3}, false},
      {" ", Glyphs{4}, false},
      {"-", Glyphs{5}, false},
      {"'", Glyphs{6}, false},
      {"7", Glyphs{8}, false},
      {"bAb", Glyphs{1, 2, 1}, false},
      {QString(QChar(0xe9)), Glyphs{7}, true},
      {QString::fromUtf8("e\xCC\x81"), std::nullopt, false},  // decomposed: one character of two units
      {"a", std::nullopt, false},
      {"Ab c", std::nullopt, false},
      {QString(QChar(0x2018)), std::nullopt, false},  // left quotation mark has no fallback name
  };
  for (const Row& row : rows) {
    EXPECT_EQ(glyphs(row.text, font), row.glyphs) << row.text.toStdString();
    EXPECT_EQ(coversText(row.text, font), row.covered) << row.text.toStdString();
  }
}

TEST(Glyphs, CharactersOfSeveralUnitsHaveNoGlyphInAnyFont) {
  // The last font maps e, the combining accent, CR and LF one by one. A refusal there comes from
  // the characters spanning two units, not from missing glyphs.
  std::vector<text::Font> fonts = {text::FontService::systemFont(12), namedGlyphFont(),
                                   *text::FontService::fontFromData(makeTrueTypeFont("MultiUnit", u"e\u0301\r\nx"), 12)};
  // Helvetica joins in only where it is installed, so the test doesn't depend on it.
  if (auto helvetica = text::FontService::fontNamed("Helvetica", 12)) fonts.push_back(*helvetica);
  // In the last text x alone would have a glyph in the MultiUnit font; the line break after it,
  // one character of two units, still rules out the text.
  for (const char* text : {"\xF0\x9F\x98\x80", "e\xCC\x81", "\r\n", "x\r\n"}) {
    for (const text::Font& font : fonts) {
      EXPECT_FALSE(glyphs(QString::fromUtf8(text), font)) << font.postScriptName() << " " << text;
    }
  }
}

TEST(FallbackGlyphName, NamesOnlyAsciiAndFourMarks) {
  // Apart from the marks with a spelled-out name, an ASCII character stands for itself, even "~".
  // Empty text and anything longer than one unit have no name.
  const std::vector<std::pair<QString, std::optional<std::string>>> rows = {
      {" ", "space"},       {"-", "hyphen"},        {"'", "quotesingle"}, {QString(QChar(0x2019)), "quoteright"},
      {"A", "A"},           {"z", "z"},             {"0", "0"},           {"~", "~"},
      {QString(QChar(0xe9)), std::nullopt},         {"ab", std::nullopt}, {"", std::nullopt},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), std::nullopt},            {"\r\n", std::nullopt},
  };
  for (const auto& [character, name] : rows) EXPECT_EQ(fallbackGlyphName(character), name) << character.toStdString();
}

}  // namespace
}  // namespace forms::DocumentFont
