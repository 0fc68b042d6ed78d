// A font's own answers (glyphs, names, advances, metrics, outlines) against FreeType's reading of the file.

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <QString>

#include "EditedFont.h"
#include "FreeTypeReference.h"
#include "platform/core/AllocationProbe.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "support/TestSupport.h"

namespace {

using text::Font;
using text::FontService;
using text::GlyphId;
using text::Layout;

// The bound is absolute, so it tightens as the size grows: at 12 points it allows about 0.83 of a
// unit in a 1000-unit em, at 1000 points only 0.01 of a unit.
constexpr double kTolerance = 0.01;  // points

const char* kNimbusSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* kNimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Needs DejaVu Sans to be installed, since the result of the lookup is dereferenced directly.
Font dejaVuSans(double size) { return *FontService::fontNamed("DejaVuSans", size); }

TEST(FontGlyphsTest, OneGlyphPerUtf16Unit) {
  const Font font = dejaVuSans(12);
  const GlyphId a = font.glyphForCodePoint(U'A');
  const GlyphId smile = font.glyphForCodePoint(U'\U0001F600');
  // Glyph 0 is also what the table below expects for units without a glyph, so both glyphs must be
  // non-zero for the cases to tell a hit from a miss.
  ASSERT_NE(a, 0);
  ASSERT_NE(smile, 0);

  struct Case {
    std::u16string text;
    std::vector<GlyphId> glyphs;
  };
  // Each expected vector has as many entries as the text has UTF-16 units, so an index into one is
  // an index into the other. The lone high surrogate is written as two literals because a hex
  // escape takes in every hex digit after it, and "A" is one.
  const std::vector<Case> cases = {
      {u"", {}},
      {u"A", {a}},
      {u"A\U0001F600A", {a, smile, 0, a}},         // a surrogate pair: the glyph, then 0
      {u"\xD83D" u"A", {0, a}},                    // a lone high surrogate
      {u"A\xDE00", {a, 0}},                        // a lone low surrogate
      {u"\x4E2D", {0}},                            // a character the font lacks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font.glyphsForUnits(QStringView(c.text)), c.glyphs) << QString::fromStdU16String(c.text).toStdString();
  }
}

TEST(FontGlyphsTest, GlyphsByName) {
  const Font helvetica = *FontService::fontNamed("Helvetica", 12);
  struct Case {
    const char* name;
    char32_t character;  // 0: no glyph of that name
  };
  for (const Case& c : {Case{"space", U' '}, Case{"A", U'A'}, Case{"hyphen", U'-'}, Case{"quotesingle", U'\''},
                        Case{"quoteright", U'\u2019'}, Case{"nosuchglyph", 0}, Case{"", 0}}) {
    // A name the font lacks must give glyph 0. For the other names the character map supplies the
    // answer, so two separate lookups are compared; "quotesingle" and "quoteright" stand for
    // different characters and must not be confused.
    const GlyphId expected = c.character ? helvetica.glyphForCodePoint(c.character) : 0;
    EXPECT_EQ(helvetica.glyphNamed(c.name), expected) << c.name;
    if (c.character) {
      // Without this, a lookup by name that failed and a lookup by character that failed would
      // agree on 0 and pass.
      EXPECT_NE(expected, 0) << c.name;
    }
  }
}

struct MetricsCase {
  const char* file;
  double size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MetricsCase; without it a failing case would be shown as raw bytes.
void PrintTo(const MetricsCase& c, std::ostream* os) { *os << c.file << ' ' << c.size; }

class FontMetricsTest : public testing::TestWithParam<MetricsCase> {};

TEST_P(FontMetricsTest, AgreeWithFreeType) {
  const MetricsCase c = GetParam();
  const texttest::FreeTypeReference reference(c.file);
  const auto font = FontService::fontFromFile(c.file, c.size);
  ASSERT_TRUE(font);
  EXPECT_NEAR(font->ascender(), reference.ascender(c.size), kTolerance);
  EXPECT_NEAR(font->descender(), reference.descender(c.size), kTolerance);
  // Descent is a negative height, measured upwards from the baseline. Line spacing therefore
  // subtracts it.
  EXPECT_LT(font->descender(), 0);

  // The characters cover capitals, letters that reach below the baseline, punctuation, a digit, a
  // space that has no outline, and two characters beyond ASCII.
  for (char32_t character : std::u32string(U"AWjgy.,0@ \u00E9\u2019")) {
    const GlyphId glyph = font->glyphForCodePoint(character);
    // Fatal, because the same index is passed to both sides from here on: if the indices differed,
    // every later comparison would set one glyph against another.
    ASSERT_EQ(glyph, reference.glyphFor(character)) << int(character);
    EXPECT_NEAR(font->advance(glyph), reference.advance(glyph, c.size), kTolerance) << int(character);

    const auto ink = font->glyphBounds(glyph);
    const auto expectedInk = reference.inkBounds(glyph, c.size);
    // Both optionals are dereferenced below, so they must agree on whether there is ink before the
    // loop goes on.
    ASSERT_EQ(ink.has_value(), expectedInk.has_value()) << int(character);
    const gfx::Path outline = font->outline(glyph);
    // The space takes this path: no ink bounds and an empty outline, after which there is nothing
    // left to compare.
    EXPECT_EQ(outline.isEmpty(), !ink.has_value());
    if (!ink) continue;
    EXPECT_NEAR(ink->minX(), expectedInk->minX(), kTolerance) << int(character);
    EXPECT_NEAR(ink->minY(), expectedInk->minY(), kTolerance) << int(character);
    EXPECT_NEAR(ink->maxX(), expectedInk->maxX(), kTolerance) << int(character);
    EXPECT_NEAR(ink->maxY(), expectedInk->maxY(), kTolerance) << int(character);

    // The control points of a curve may lie outside its ink, so this box can be larger than the
    // one above. It checks where those points ended up, which the exact bounds show only
    // indirectly.
    const gfx::Rect control = *outline.controlBounds();
    const gfx::Rect expectedControl = reference.controlBox(glyph, c.size);
    EXPECT_NEAR(control.minX(), expectedControl.minX(), kTolerance) << int(character);
    EXPECT_NEAR(control.minY(), expectedControl.minY(), kTolerance) << int(character);
    EXPECT_NEAR(control.maxX(), expectedControl.maxX(), kTolerance) << int(character);
    EXPECT_NEAR(control.maxY(), expectedControl.maxY(), kTolerance) << int(character);
  }
}

// At size 1000 a face of 1000 units has one point per font unit, so an error of scale or rounding
// shows there undiminished.
INSTANTIATE_TEST_SUITE_P(Faces, FontMetricsTest,
                         testing::Values(MetricsCase{kNimbusSans, 12},                // CFF in OpenType, 1000 units
                                         MetricsCase{kNimbusSans, 1000},              // glyph space of the rasteriser
                                         MetricsCase{texttest::kDejaVuSansFile, 7.5},  // TrueType, 2048 units
                                         MetricsCase{kNimbusSansType1, 12}));         // Type 1

TEST(FontTest, OutlinesCloseEveryContour) {
  const Font font = *FontService::fontNamed("Helvetica", 1000);
  const gfx::Path o = font.outline(font.glyphForCodePoint(U'O'));  // two contours
  int moves = 0;
  int closes = 0;
  // A comparison adds 1 when true, so the two sums count the verbs. The ring and the hole of "O"
  // each need one move and one close; a contour left open would make closes smaller than moves.
  for (const auto& element : o.elements()) {
    moves += element.verb == gfx::Path::Verb::move;
    closes += element.verb == gfx::Path::Verb::close;
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(font.outline(font.glyphForCodePoint(U' ')).isEmpty());
  EXPECT_TRUE(font.outline(60000).isEmpty());  // beyond the font's glyphs
}

// FreeType walks an outline by calling back into the path builder: a failed allocation there must come out
// of outline() as std::bad_alloc, not unwind through FreeType, and leave the face usable.
TEST(FontTest, AFailedAllocationWhileWalkingAnOutlineComesOutOfOutline) {
  const Font font = *FontService::fontNamed("Helvetica", 1000);
  const GlyphId glyph = font.glyphForCodePoint(U'O');
  // Taken before the failure as the yardstick for the last check: a later call must give the full
  // outline again, not one cut short.
  const std::size_t elements = font.outline(glyph).elements().size();
  bool threw = false;
  {
    // The block limits the failing allocations to the one call under test. The checks come after
    // it, since GoogleTest may itself allocate; for the same reason the handler only sets a flag.
    testsupport::FailingAllocations failing;
    try {
      (void)font.outline(glyph);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(font.outline(glyph).elements().size(), elements);
}

TEST(FontTest, TheType1AndOpenTypeFilesOfOneFontAgree) {
  const auto openType = FontService::fontFromFile(kNimbusSans, 10);
  const auto type1 = FontService::fontFromFile(kNimbusSansType1, 10);
  ASSERT_TRUE(openType && type1);
  EXPECT_EQ(type1->postScriptName(), "NimbusSans-Regular");
  // Each file is asked for its own glyph index, because two files of one face need not number
  // their glyphs alike; only the advances must match.
  for (char32_t character : std::u32string(U"Hamburgefonstiv")) {
    EXPECT_NEAR(type1->advance(type1->glyphForCodePoint(character)),
                openType->advance(openType->glyphForCodePoint(character)), kTolerance);
  }
  EXPECT_EQ(type1->glyphNamed("quoteright"), type1->glyphForCodePoint(U'\u2019'));
}

TEST(FontTest, SizesScaleEverything) {
  const Font small = dejaVuSans(10);
  const Font large = small.withSize(40);
  const GlyphId w = small.glyphForCodePoint(U'W');
  // Addresses are compared, not contents: a font at another size must share the one loaded face.
  EXPECT_EQ(&small.face(), &large.face());
  // From 10 to 40 points is a factor of 4, which the advance, the ascender and the bounding box
  // must all follow.
  EXPECT_DOUBLE_EQ(large.advance(w), 4 * small.advance(w));
  EXPECT_DOUBLE_EQ(large.ascender(), 4 * small.ascender());
  EXPECT_DOUBLE_EQ(large.boundingBox().width, 4 * small.boundingBox().width);
  EXPECT_EQ(large.advances(std::vector<GlyphId>{w, w}), (std::vector<double>{large.advance(w), large.advance(w)}));
  // Equality takes the size into account, even though both fonts share a face.
  EXPECT_FALSE(small == large);
  EXPECT_TRUE(large == small.withSize(40));
}

struct MappedCase {
  char32_t character;
  GlyphId glyph;
};

// An expected glyph of 0 states that the font must not map that character.
void expectGlyphs(const Font& font, const std::vector<MappedCase>& cases) {
  for (const MappedCase& c : cases) EXPECT_EQ(font.glyphForCodePoint(c.character), c.glyph) << int(c.character);
}

// DejaVu Sans's glyphs of "A", "B" and "é".
constexpr GlyphId kA = 36, kB = 37, kEAcute = 171;

TEST(FontCharacterMapTest, SymbolMapsAnswerAtTheCodeAndAtF000PlusTheCode) {
  const auto font = FontService::fontFromData(texttest::dejaVuSansWithSymbolMap({{0x41, kA}, {0x42, kB}, {0xE9, kEAcute}}), 12);
  ASSERT_TRUE(font);
  // The code 0x41 answers for U+0041 and for U+F041. U+1F041 has the same low 16 bits as U+F041
  // and must still give 0, so the code point may not be cut to 16 bits before the lookup.
  expectGlyphs(*font, {{U'A', kA}, {U'\uF041', kA}, {U'B', kB}, {U'\u00E9', kEAcute}, {U'\uF0E9', kEAcute},
                       {U'C', 0}, {U'\u4E2D', 0}, {U'\U0001F041', 0}});
  const Layout line(u"AB", *font);  // shaping maps characters the same way
  ASSERT_EQ(line.runs().size(), 1u);
  EXPECT_EQ(line.runs()[0].glyphs.at(0).gid, kA);
  EXPECT_EQ(line.runs()[0].glyphs.at(1).gid, kB);
}

TEST(FontCharacterMapTest, MacRomanMapsAnswerThroughMacRoman) {
  const auto font = FontService::fontFromData(
      texttest::dejaVuSansWithMacRomanMap({{0x41, kA}, {0x8E, kEAcute}}, texttest::GlyphNames::dropped), 12);
  ASSERT_TRUE(font);
  // Byte 0x8E is "é" in Mac Roman, so U+00E9 finds the glyph while U+008E, the same number read as
  // a character, does not. "B" is absent from the map, and with the glyph names dropped nothing
  // else can supply it.
  expectGlyphs(*font, {{U'A', kA}, {U'\u00E9', kEAcute}, {U'\u008E', 0}, {U'B', 0}, {U'\u4E2D', 0}});
}

// The map holds "A" alone, so "B" and "é" can be found only through the names of their glyphs. The
// test before this one drops the names and gets 0 for "B".
TEST(FontCharacterMapTest, WithoutAUnicodeMapGlyphNamesTellTheCharacters) {
  const auto font = FontService::fontFromData(
      texttest::dejaVuSansWithMacRomanMap({{0x41, kA}}, texttest::GlyphNames::kept), 12);
  ASSERT_TRUE(font);
  expectGlyphs(*font, {{U'A', kA}, {U'B', kB}, {U'\u00E9', kEAcute}});  // FreeType reads "B" and "eacute"
}

TEST(FontTest, FromBytes) {
  const auto bytes = testsupport::readBytes(texttest::kDejaVuSansFile);
  const auto font = FontService::fontFromData(bytes, 1000);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->postScriptName(), "DejaVuSans");
  // A face made from bytes has no file to report, so the path is empty.
  EXPECT_TRUE(font->face().sourceFile().empty());
  EXPECT_EQ(font->glyphCount(), dejaVuSans(12).glyphCount());
  EXPECT_NE(font->fzFont().get(), nullptr);
  // A hundred bytes of 0x41 are no font, and the call must report that with an empty result.
  EXPECT_FALSE(FontService::fontFromData(std::vector<std::uint8_t>(100, 0x41), 12));
}

}  // namespace
