/*
 * Checks how default appearance strings, which give a form field's font, size and colour, are
 * parsed and written, and how font names relate to their short aliases. Parsing runs over a table
 * of inputs; writing compares exact output and then parses one result back, so both directions
 * must agree on escaping.
 */
#include <gtest/gtest.h>

#include "platform/pdf/DefaultAppearance.h"
#include "platform/pdf/FontNames.h"
#include "platform/text/StandardFonts.h"

namespace {

using gfx::Rgba;
using pdf::parseDefaultAppearance;

TEST(DefaultAppearanceTest, ReadsTheLastFontAndFillColour) {
  struct Case {
    const char* text;
    const char* font;
    float size;
    std::optional<gfx::Rgba> color;
  };
  // A later operator replaces an earlier one of its kind: in the second row, /F2 12 and 0.5 g win
  // over /F1 10 and the red fill. Where no valid operator is found, the result is an empty font
  // name, size 0 and no colour.
  const std::vector<Case> cases{
      {"/Helv 12 Tf 0 g", "Helv", 12, gfx::Rgba{0, 0, 0}},
      {"/F1 10 Tf 1 0 0 rg /F2 12 Tf 0.5 g", "F2", 12, gfx::Rgba{0.5f, 0.5f, 0.5f}},
      {"0 0 1 RG /Cour 9.5 Tf", "Cour", 9.5f, std::nullopt},            // stroke colour is not the text's
      {"0 0 0 1 k /Helv 0 Tf", "Helv", 0, gfx::Rgba{0, 0, 0}},              // CMYK black; automatic size
      {"1 0 0 0 k", "", 0, gfx::Rgba{0, 1, 1}},                             // cyan
      {"/Century#20Gothic 11 Tf", "Century Gothic", 11, std::nullopt},  // escaped name
      {"(/Fake 99 Tf) Tj /Real 8 Tf", "Real", 8, std::nullopt},         // strings are skipped
      {"% /Commented 5 Tf\n/Helv 7 Tf", "Helv", 7, std::nullopt},
      {"/Helv Tf 12", "", 0, std::nullopt},  // operands in the wrong order
      {"", "", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto da = parseDefaultAppearance(c.text);
    EXPECT_EQ(da.fontResource, c.font) << c.text;
    EXPECT_EQ(da.fontSize, c.size) << c.text;
    EXPECT_EQ(da.color, c.color) << c.text;
  }
}

TEST(DefaultAppearanceTest, WritesWithoutLocaleAndEscapesNames) {
  EXPECT_EQ(pdf::formatDefaultAppearance("Helv", 10.5f, {0, 0, 1}), "/Helv 10.5 Tf 0 0 1 rg");
  const std::string escaped = pdf::formatDefaultAppearance("Century Gothic", 11, {});
  EXPECT_EQ(escaped, "/Century#20Gothic 11 Tf 0 0 0 rg");
  EXPECT_EQ(parseDefaultAppearance(escaped).fontResource, "Century Gothic");
}

TEST(FontNamesTest, StandardAbbreviationsAndSubsetTags) {
  EXPECT_EQ(pdf::fontForStandardAlias("TiRo"), "Times-Roman");
  EXPECT_EQ(pdf::fontForStandardAlias("HeBo"), "Helvetica-Bold");
  // Aliases are case-sensitive.
  EXPECT_EQ(pdf::fontForStandardAlias("helv"), std::nullopt);
  EXPECT_EQ(pdf::standardAliasForFont("Times-Roman"), "TiRo");
  EXPECT_EQ(pdf::standardAliasForFont("ZapfDingbats"), "ZaDb");
  // The two lookups are not inverses: HeBo leads to Helvetica-Bold, but Helvetica-Bold leads to no
  // alias.
  EXPECT_EQ(pdf::standardAliasForFont("Helvetica-Bold"), std::nullopt);
  EXPECT_EQ(text::withoutSubsetTag("ABCDEF+ArialMT"), "ArialMT");
  // A tag is six capitals and a plus sign, so five letters stay part of the name.
  EXPECT_EQ(text::withoutSubsetTag("ABCDE+Arial"), "ABCDE+Arial");
  EXPECT_EQ(text::withoutSubsetTag("AB+CDEFG+Arial"), "AB+CDEFG+Arial");
  EXPECT_EQ(text::withoutSubsetTag("ABCDEF+"), "");
  EXPECT_EQ(pdf::fontNameForResource("Helv", {}), "Helvetica");
  // An unknown resource name comes back unchanged.
  EXPECT_EQ(pdf::fontNameForResource("F9", {}), "F9");
}

}  // namespace
