// Shaped lines: widths and ink against FreeType's own metrics, kerning, and fallback fonts.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QString>

#include "FreeTypeReference.h"
#include "EditedFont.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "support/TestSupport.h"

namespace {

using text::Font;
using text::FontService;
using text::Layout;

constexpr double kTolerance = 0.01;  // points

QString qs(const std::u32string& text) { return QString::fromStdU32String(text); }

struct LineCase {
  const char* fontName;
  const char* file;
  double size;
  std::u32string text;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.fontName << ' ' << c.size << " \"" << qs(c.text).toStdString() << '"';
}

class LayoutMetricsTest : public testing::TestWithParam<LineCase> {};

TEST_P(LayoutMetricsTest, WidthAndInkAgreeWithFreeType) {
  const LineCase c = GetParam();
  const Font font = *FontService::fontNamed(c.fontName, c.size);
  const texttest::FreeTypeReference reference(c.file);
  const auto expected = reference.line(c.text, c.size);
  const Layout layout(qs(c.text), font, Layout::Kerning::off);  // FreeType alone does not kern

  // Empty text gives no run at all. The check is fatal because the first run is indexed next.
  ASSERT_EQ(layout.runs().size(), c.text.empty() ? 0u : 1u);
  if (!c.text.empty()) {
    // Both sides count whole characters, since the text is UTF-32: one glyph for each, so a
    // ligature in these lines would fail here.
    EXPECT_EQ(layout.runs()[0].glyphs.size(), c.text.size());
  }
  EXPECT_NEAR(layout.typographicWidth(), expected.width, kTolerance);
  ASSERT_EQ(layout.inkBounds().has_value(), expected.ink.has_value());
  // A line of spaces has width but no ink, and empty text has neither; both stop before the
  // optionals are dereferenced.
  if (!expected.ink) return;
  EXPECT_NEAR(layout.inkBounds()->minX(), expected.ink->minX(), kTolerance);
  EXPECT_NEAR(layout.inkBounds()->minY(), expected.ink->minY(), kTolerance);
  EXPECT_NEAR(layout.inkBounds()->maxX(), expected.ink->maxX(), kTolerance);
  EXPECT_NEAR(layout.inkBounds()->maxY(), expected.ink->maxY(), kTolerance);
}

// Kerning moves glyphs, so FreeType alone cannot foretell their places. The test takes the
// positions from the layout and the shape of each glyph from FreeType, and checks that the
// layout's ink and width follow from the two.
TEST_P(LayoutMetricsTest, KernedInkIsTheGlyphsAtTheirKernedPlaces) {
  const LineCase c = GetParam();
  // There is no run to inspect, and no last glyph, in an empty line.
  if (c.text.empty()) return;
  const Font font = *FontService::fontNamed(c.fontName, c.size);
  const texttest::FreeTypeReference reference(c.file);
  const Layout layout(qs(c.text), font);

  ASSERT_EQ(layout.runs().size(), 1u);
  std::optional<gfx::Rect> expectedInk;
  for (const gfx::Glyph& glyph : layout.runs()[0].glyphs) {
    // The distance of the glyph from the start of the array is its index, which is also the index
    // of its character, because these lines give one glyph per character in order.
    EXPECT_EQ(unsigned(glyph.gid), reference.glyphFor(c.text.at(&glyph - layout.runs()[0].glyphs.data())));
    if (auto ink = reference.inkBounds(unsigned(glyph.gid), c.size)) {
      // Glyph positions count from the start of the line, so moving each box by them puts all the
      // boxes in the coordinates of the line's own ink.
      const gfx::Rect placed = ink->offsetBy(glyph.x, glyph.y);
      expectedInk = expectedInk ? expectedInk->united(placed) : placed;
    }
  }
  const gfx::Glyph& last = layout.runs()[0].glyphs.back();
  // The last glyph's position already includes all the kerning before it, so only its plain
  // advance is missing from the width.
  EXPECT_NEAR(layout.typographicWidth(), last.x + reference.advance(unsigned(last.gid), c.size), kTolerance);
  ASSERT_EQ(layout.inkBounds().has_value(), expectedInk.has_value());
  if (!expectedInk) return;
  EXPECT_NEAR(layout.inkBounds()->minX(), expectedInk->minX(), kTolerance);
  EXPECT_NEAR(layout.inkBounds()->minY(), expectedInk->minY(), kTolerance);
  EXPECT_NEAR(layout.inkBounds()->maxX(), expectedInk->maxX(), kTolerance);
  EXPECT_NEAR(layout.inkBounds()->maxY(), expectedInk->maxY(), kTolerance);
}

const char* kUrw = "/usr/share/fonts/opentype/urw-base35/";
std::string urw(const char* face) { return std::string(kUrw) + face + ".otf"; }
// LineCase keeps bare pointers into these strings, so they are objects at namespace scope that
// last as long as the tests, not temporaries.
const std::string kHelvetica = urw("NimbusSans-Regular");
const std::string kHelveticaBoldOblique = urw("NimbusSans-BoldItalic");
const std::string kTimes = urw("NimbusRoman-Regular");
const std::string kCourierBold = urw("NimbusMonoPS-Bold");

// Each case pairs the name asked for with the file that should answer to it. If the lookup chose
// another face, the metrics would no longer match that file.
INSTANTIATE_TEST_SUITE_P(
    Lines, LayoutMetricsTest,
    testing::Values(LineCase{"Helvetica", kHelvetica.c_str(), 12, U"Hamburg 1234"},
                    LineCase{"Helvetica", kHelvetica.c_str(), 9.5, U"minimum, maximum."},
                    LineCase{"Helvetica", kHelvetica.c_str(), 30, U"Jeg\u00E6rs\u00F8"},  // ink below the baseline
                    LineCase{"Helvetica-BoldOblique", kHelveticaBoldOblique.c_str(), 14, U"Student 12"},
                    LineCase{"Times-Roman", kTimes.c_str(), 11, U"Bibliographie"},
                    LineCase{"Courier-Bold", kCourierBold.c_str(), 10, U"S1L2 = 'x'"},
                    LineCase{"DejaVu Sans", texttest::kDejaVuSansFile, 12, U"Hamburg 1234"},
                    LineCase{"DejaVu Sans", texttest::kDejaVuSansFile, 72, U"\u00C5ngstr\u00F6m"},
                    LineCase{"Helvetica", kHelvetica.c_str(), 12, U"   "},  // spaces: width but no ink
                    LineCase{"Helvetica", kHelvetica.c_str(), 12, U""}));

TEST(LayoutTest, KerningPairsAreApplied) {
  for (const char* name : {"Helvetica", "Times-Roman", "DejaVu Sans"}) {
    const Font font = *FontService::fontNamed(name, 20);
    // Letters set in separate lines cannot kern with each other, so this sum is the unkerned
    // width.
    const double apart = Layout(u"A", font).typographicWidth() + Layout(u"V", font).typographicWidth();
    // At 20 points the margin of 0.5 is 25 thousandths of an em, well above rounding error, so
    // only real kerning passes. With kerning off the sum must come back.
    EXPECT_LT(Layout(u"AV", font).typographicWidth(), apart - 0.5) << name;
    EXPECT_DOUBLE_EQ(Layout(u"AV", font, Layout::Kerning::off).typographicWidth(), apart) << name;
  }
}

TEST(LayoutTest, LineHeightIsTheFontsLineSpacing) {
  const Font font = *FontService::fontNamed("Helvetica", 10);
  // The descender is negative, so subtracting it adds the depth below the baseline. The height
  // belongs to the font and not to the text: an empty line has the same one.
  const double spacing = font.ascender() - font.descender() + font.leading();
  EXPECT_DOUBLE_EQ(Layout(u"", font).lineHeight(), spacing);
  EXPECT_DOUBLE_EQ(Layout(u"Hello", font).lineHeight(), spacing);
  EXPECT_NEAR(spacing, 12.0, 1e-9);  // the face states 1200 units between lines
}

TEST(LayoutTest, ACharacterTheFontLacksIsSetInTheSystemFont) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 12);
  const Font system = FontService::systemFont(12);
  // The test depends on this gap in the font; if the character were there, the line would stay in
  // one run.
  ASSERT_EQ(helvetica.glyphForCodePoint(U'\u2133'), 0);  // script capital M

  const Layout layout(u"A\u2133B", helvetica);
  // The fallback splits the line into "A", the script M and "B", and the third run must return to
  // the font that was asked for.
  ASSERT_EQ(layout.runs().size(), 3u);
  EXPECT_TRUE(layout.runs()[0].font == helvetica);
  EXPECT_TRUE(layout.runs()[1].font == system);
  EXPECT_TRUE(layout.runs()[2].font == helvetica);
  const gfx::Glyph& m = layout.runs()[1].glyphs.at(0);
  EXPECT_EQ(m.gid, system.glyphForCodePoint(U'\u2133'));
  EXPECT_EQ(m.unicode, 0x2133);
  const text::GlyphId a = helvetica.glyphForCodePoint(U'A');
  // The position in the second run counts from the start of the line, not of the run, so it equals
  // the advance of "A".
  EXPECT_NEAR(m.x, helvetica.advance(a), kTolerance);
  const double expectedWidth =
      helvetica.advance(a) + system.advance(m.gid) + helvetica.advance(helvetica.glyphForCodePoint(U'B'));
  EXPECT_NEAR(layout.typographicWidth(), expectedWidth, kTolerance);
}

TEST(LayoutTest, AWholeCharacterMovesToTheFallbackFont) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 12);
  // The font has the letter and lacks only the accent, so the letter moves to the fallback for the
  // sake of the accent alone.
  ASSERT_NE(helvetica.glyphForCodePoint(U'x'), 0);
  ASSERT_EQ(helvetica.glyphForCodePoint(U'\u0301'), 0);  // combining acute accent

  const Layout layout(u"ax\u0301y", helvetica);  // no precomposed x with acute exists
  // The runs are "a", "x" with its accent, and "y". Choosing a font for each code point would
  // leave "x" in the first run and part it from its mark.
  ASSERT_EQ(layout.runs().size(), 3u);
  const Layout::Run& accented = layout.runs()[1];
  EXPECT_TRUE(accented.font == FontService::systemFont(12));  // both the letter and its accent
  ASSERT_EQ(accented.glyphs.size(), 2u);
  EXPECT_EQ(accented.glyphs[0].unicode, U'x');
  EXPECT_EQ(accented.glyphs[1].gid, accented.font.glyphForCodePoint(U'\u0301'));
}

TEST(LayoutTest, ALetterAndMarkTheFontHasPrecomposedStayInTheFont) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 12);
  const Layout layout(u"Re\u0301my", helvetica);
  ASSERT_EQ(layout.runs().size(), 1u);
  // Five code points give four glyphs, because "e" and its accent become the single glyph of
  // U+00E9. The accent, missing from the font by itself, therefore calls for no fallback.
  ASSERT_EQ(layout.runs()[0].glyphs.size(), 4u);
  EXPECT_EQ(layout.runs()[0].glyphs[1].gid, helvetica.glyphForCodePoint(U'\u00E9'));
  EXPECT_DOUBLE_EQ(layout.typographicWidth(), Layout(u"R\u00E9my", helvetica).typographicWidth());
}

TEST(LayoutTest, ACharacterTheSystemFontLacksComesFromAnInstalledFace) {
  constexpr char32_t kMathBoldA = U'\U0001D400';
  // If the system font had the character, the search through the other installed faces would never
  // be reached.
  ASSERT_EQ(FontService::systemFont(12).glyphForCodePoint(kMathBoldA), 0);
  // Fontconfig lists the files of all faces that cover U+1D400. An empty list means the machine
  // cannot show the fallback, so the test is skipped; otherwise the face chosen must come from a
  // file in the list.
  const auto listed = testsupport::run({"fc-list", ":charset=1d400", "file"});
  if (listed.out.empty()) GTEST_SKIP() << "no installed font has U+1D400";

  const Font courier = *FontService::fontNamed("Courier", 12);
  const Layout layout(u"x\U0001D400", courier);
  ASSERT_EQ(layout.runs().size(), 2u);
  const Layout::Run& fallback = layout.runs()[1];
  EXPECT_NE(fallback.font.glyphForCodePoint(kMathBoldA), 0);
  EXPECT_NE(listed.out.find(fallback.font.face().sourceFile()), std::string::npos);
  EXPECT_EQ(fallback.glyphs.at(0).gid, fallback.font.glyphForCodePoint(kMathBoldA));
  EXPECT_TRUE(layout.inkBounds());
}

TEST(LayoutTest, ACharacterNoFontHasKeepsTheFont) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 12);
  const Layout layout(u"A\U0010FFFD", helvetica);  // private use: no font has it
  ASSERT_EQ(layout.runs().size(), 1u);
  EXPECT_TRUE(layout.runs()[0].font == helvetica);
  // With no face to fall back on, the character stays in the run as glyph 0 of the font asked for,
  // instead of being dropped.
  EXPECT_EQ(layout.runs()[0].glyphs.back().gid, 0);
}

TEST(LayoutTest, FormatCharactersNeedNoFallback) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 12);
  ASSERT_EQ(helvetica.glyphForCodePoint(U'\u200D'), 0);  // zero width joiner
  // The joiner has no glyph in the font, yet it must not split the line as a missing visible
  // character would.
  EXPECT_EQ(Layout(u"a\u200Db", helvetica).runs().size(), 1u);
}

}  // namespace

// Resizing replaces shaping the line again: every figure must be the very one a new layout gives.
TEST(LayoutTest, ALineResizedIsTheLineSetAtThatSize) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 17.3);
  // The texts cover kerning, a fallback run, a letter that moves with its mark, a line without ink
  // and an empty line.
  for (const char16_t* text : {u"AVATAR Wojciechowska", u"A\u2133B", u"ax\u0301y", u"   ", u""}) {
    // The ratio of 9.125 to 17.3 has no exact binary value. Multiplying finished figures by it
    // could change their last bits, which the exact comparisons below would show.
    const Layout resized = Layout(text, helvetica).withSize(9.125);
    const Layout fresh(text, helvetica.withSize(9.125));
    EXPECT_EQ(resized.typographicWidth(), fresh.typographicWidth());
    EXPECT_EQ(resized.lineHeight(), fresh.lineHeight());
    EXPECT_TRUE(resized.inkBounds() == fresh.inkBounds());
    // The counts must match before the loops use one index for both layouts.
    ASSERT_EQ(resized.runs().size(), fresh.runs().size());
    for (std::size_t r = 0; r < fresh.runs().size(); ++r) {
      EXPECT_TRUE(resized.runs()[r].font == fresh.runs()[r].font);
      ASSERT_EQ(resized.runs()[r].glyphs.size(), fresh.runs()[r].glyphs.size());
      for (std::size_t g = 0; g < fresh.runs()[r].glyphs.size(); ++g) {
        const gfx::Glyph& a = resized.runs()[r].glyphs[g];
        const gfx::Glyph& b = fresh.runs()[r].glyphs[g];
        EXPECT_EQ(a.gid, b.gid);
        EXPECT_EQ(a.unicode, b.unicode);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
      }
    }
  }
}
