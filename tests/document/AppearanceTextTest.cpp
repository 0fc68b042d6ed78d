// Texts as PDF bytes and tokens, the last shown string of a stream, and the pieces of new appearances.
#include <gtest/gtest.h>

#include "document/AppearanceStreams.h"
#include "document/AppearanceFontServices.h"
#include "document/SingleByteEncoding.h"
#include "document/TextOperands.h"
#include "document/TextTokens.h"
#include "document/WriterFixtures.h"
#include "forms/DefaultAppearance.h"
#include "objects/PdfTextString.h"

namespace document {
namespace {

QString u(const char16_t* text) {
  return QString::fromUtf16(text);
}

TEST(TextTokens, BytesAndTokensOfTexts) {
  struct Case {
    QString text;
    std::string bytes;
    std::string token;
  };
  const std::vector<Case> cases = {
      {"abc", "abc", "(abc)"},
      {"", "", "()"},
      {"a(b", "a(b", "<FEFF006100280062>"},
      {"a\\b", "a\\b", "<FEFF0061005C0062>"},
      {u(u"é"), std::string("\xFE\xFF\x00\xE9", 4), "<FEFF00E9>"},
      {u(u"\U0001F600"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "<FEFFD83DDE00>"},
      {"a\nb", std::string("\xFE\xFF\x00" "a\x00\n\x00" "b", 8), "<FEFF0061000A0062>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::textOf(pdfTextBytes(c.text)), c.bytes) << c.text.toStdString();
    EXPECT_EQ(objects::pdfTextString(c.text), c.token) << c.text.toStdString();
    EXPECT_EQ(needsHexTextString(c.text), c.token.starts_with("<"));
  }
}

TEST(SingleByteEncoding, ValuesAsEscapedLiteralsInWinAnsi) {
  const auto encoded = encodeText(u(u"Zoë (a\\b) it's €5 – ok"), winAnsiEncoding());
  ASSERT_TRUE(encoded);
  EXPECT_EQ(literalString(*encoded), "(Zo\xEB \\(a\\\\b\\) it's \x80" "5 \x96 ok)");
  EXPECT_FALSE(encodeText(u(u"Ωμέγα"), winAnsiEncoding()));
  EXPECT_FALSE(encodeText(u(u"Łódź"), winAnsiEncoding()));  // Ł and ź are not in WinAnsi
  EXPECT_EQ(testing::textOf(*encodeText("a\r\nb", winAnsiEncoding())), "a  b");
  // StandardEncoding's 0x27 is a right quote, so an apostrophe has no code there.
  EXPECT_FALSE(encodeText("it's", standardEncoding()));
  EXPECT_TRUE(encodeText(u(u"ü"), macRomanEncoding()));
}

TEST(TextOperands, LastTjOperand) {
  struct Case {
    std::string stream;
    std::optional<std::string> operand;
  };
  const std::vector<Case> cases = {
      {"BT /Helv 12 Tf 2 5 Td (old) Tj ET", "(old)"},
      {"(a) Tj (b) Tj", "(b)"},
      {"BT <00410042> Tj ET", "<00410042>"},
      {"BT <0041 0042>Tj ET", "<0041 0042>"},
      {"BT [(a) 10 (b)] TJ ET", std::nullopt},
      {"BT (a) ' ET", std::nullopt},
      {"BT (x\\) y) Tj ET", "(x\\) y)"},
      {"BT (x (nested) y) Tj ET", "(x (nested) y)"},
      {"BT (a)\fTj ET", "(a)"},
      {std::string("BT (a)\0Tj ET", 12), "(a)"},
      // 0x85 and 0xA0 are not white space in PDF: "\xA0Tj" is another operator.
      {"BT (a)\x85Tj ET", std::nullopt},
      {"BT (a)\xA0Tj ET", std::nullopt},
      {"BT (a) % (b) Tj\n ET", std::nullopt},
      {"/Tx BMC EMC", std::nullopt},
      {"BT (a) Tjx ET", std::nullopt},
      {"BT (unterminated Tj", std::nullopt},
  };
  for (const Case& c : cases) {
    const core::Bytes bytes = core::bytesOf(c.stream);
    const auto range = lastTextOperandRange(bytes);
    ASSERT_EQ(range.has_value(), c.operand.has_value()) << c.stream;
    if (range) {
      EXPECT_EQ(c.stream.substr(range->first, range->second - range->first), *c.operand) << c.stream;
    }
  }
}

TEST(TextOperands, CountsShowOperatorsAndTracksTheFont) {
  const auto one = scanTextOperators(core::bytesOf("/Tx BMC q BT /F1 9 Tf 0 g 2 3 Td (x) Tj ET Q EMC"));
  EXPECT_EQ(one.showCount, 1);
  ASSERT_TRUE(one.lastTj);
  EXPECT_EQ(one.lastTj->fontResource, "F1");
  const auto lines = scanTextOperators(core::bytesOf("BT /Helv 9 Tf (a) Tj T* (b) ' [(c)] TJ /Cour 8 Tf (d) Tj ET"));
  EXPECT_EQ(lines.showCount, 4);
  EXPECT_EQ(lines.lastTj->fontResource, "Cour");
  // Inline image data can hold anything.
  const auto image = scanTextOperators(core::bytesOf("BI /W 1 ID (x) Tj\n EI BT (y) Tj ET"));
  EXPECT_EQ(image.showCount, 1);
}

TEST(NewAppearance, TheFortyFiveByteExample) {
  // /Rect [100 200 300 220], /DA "/Helv 0 Tf 0 g" (auto size: 12), /Q 1, value "ABCD". A centred text whose
  // width counts for nothing starts in the middle of the 200 by 20 box: 45 bytes, and the stream says so.
  LineStyle style{"Helv", 12, {0, 0, 0}, 1, 0};
  const AppearanceFrame frame = appearanceFrame(200, 20, 0);
  const std::string content = lineAppearanceContent(style, frame, {{"(ABCD)", 0}});
  EXPECT_EQ(content, "BT /Helv 12 Tf 0 0 0 rg 100 3 Td (ABCD) Tj ET");
  EXPECT_EQ(content.size(), 45u);
  EXPECT_EQ(formXObjectDictionary(fontResources("Helv", 41), static_cast<std::int64_t>(content.size()), frame),
            "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 41 0 R >> >> /Length 45 >>");
  // Measured text is placed by its width: 2 from the left, centred, 2 from the right.
  style.alignment = 0;
  EXPECT_EQ(lineAppearanceContent(style, frame, {{"(ABCD)", 30}}), "BT /Helv 12 Tf 0 0 0 rg 2 3 Td (ABCD) Tj ET");
  style.alignment = 1;
  EXPECT_EQ(lineAppearanceContent(style, frame, {{"(ABCD)", 30}}), "BT /Helv 12 Tf 0 0 0 rg 85 3 Td (ABCD) Tj ET");
  style.alignment = 2;
  EXPECT_EQ(lineAppearanceContent(style, frame, {{"(ABCD)", 30}}), "BT /Helv 12 Tf 0 0 0 rg 168 3 Td (ABCD) Tj ET");
  // The same field with a box 3 wide: x is 1; 8 high at size 40: y is 7.
  EXPECT_EQ(lineStartX(style, 3, 30), 1);
  style.size = 40;
  EXPECT_EQ(lineBaselineY(style, 8), 7);
}

TEST(NewAppearance, RotationAndCombCells) {
  const AppearanceFrame turned = appearanceFrame(20, 200, 90);
  EXPECT_EQ(turned.width, 200);
  EXPECT_EQ(turned.height, 20);
  EXPECT_NE(formXObjectDictionary("<< >>", 1, turned).find("/BBox [0 0 200 20] /Matrix [0 1 -1 0 0 0]"),
            std::string::npos);
  EXPECT_NE(formXObjectDictionary("<< >>", 1, appearanceFrame(-200, -20, -90)).find("/Matrix [0 -1 1 0 0 0]"),
            std::string::npos);
  LineStyle comb{"Helv", 10, {0, 0, 0}, 0, 4};
  EXPECT_EQ(lineAppearanceContent(comb, appearanceFrame(80, 20, 0), {{"(1)", 6}, {"(2)", 6}, {"(3)", 6}}),
            "BT /Helv 10 Tf 0 0 0 rg 7 2.50 Td (1) Tj 20 0 Td (2) Tj 20 0 Td (3) Tj ET");
}

TEST(NewAppearance, RectValues) {
  const auto rect = rectValue("Rect", core::bytesOf("<< /Rect [300 220 100 200] >>"));
  ASSERT_TRUE(rect);
  EXPECT_EQ(appearanceFrame(rect->width, rect->height, 0).width, 200);
  EXPECT_EQ(appearanceFrame(rect->width, rect->height, 0).height, 20);
  EXPECT_FALSE(rectValue("Rect", core::bytesOf("<< /Rect 12 0 R >>")));
  EXPECT_FALSE(rectValue("Rect", core::bytesOf("<< /Other [1 2 3 4] >>")));
  EXPECT_TRUE(rectValue("Rect", core::bytesOf("<< /Rect [1.5\n2 x 3 4] >>")));
}

TEST(NewAppearance, FontNamesAreEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/Times Roman/", "Times#20Roman"}, {"", "Helvetica"},        {"//", "Helvetica"},
      {"A(B)C", "A#28B#29C"},            {"a#b", "a#23b"},           {"Caf\xE9", "Caf#E9"},
      {"Helv", "Helv"},                  {"x[y]<z>{w}%", "x#5By#5D#3Cz#3E#7Bw#7D#25"}};
  for (const auto& [requested, expected] : cases) EXPECT_EQ(pdfFontName(requested), expected) << requested;
}

// What a new appearance takes from the /DA: the font resource, a size only above 0, and the last rg colour
// before any grey.
TEST(WriterDefaultAppearance, ReadsFontSizeAndColour) {
  using forms::DocumentFont::parseDefaultAppearance;
  const auto colour = [](const forms::DocumentFont::Appearance& a) {
    return std::array<double, 3>{a.red.value_or(-1), a.green.value_or(-1), a.blue.value_or(-1)};
  };
  const auto plain = parseDefaultAppearance(u"/Helv 0 Tf 0 g");
  EXPECT_EQ(plain.name, QString("Helv"));
  EXPECT_FALSE(plain.size);
  EXPECT_EQ(colour(plain), (std::array<double, 3>{0, 0, 0}));
  const auto coloured = parseDefaultAppearance(u"0.5 g /F1 9.5 Tf 1 0 0 rg /F2 11 Tf");
  EXPECT_EQ(coloured.name, QString("F2"));
  EXPECT_EQ(coloured.size, 11);
  EXPECT_EQ(colour(coloured), (std::array<double, 3>{1, 0, 0}));
  const auto empty = parseDefaultAppearance(u"");
  EXPECT_FALSE(empty.name);
  EXPECT_FALSE(empty.red);
}

}  // namespace
}  // namespace document
