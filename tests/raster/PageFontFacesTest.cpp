/*
 * Checks which fonts of a page become faces, what is read from their dictionaries, and how those
 * faces then give glyph widths and outlines. Most tests write a small PDF around one TrueType
 * program, open it and look at the map that pageFaces returns for page 0. The width and character
 * map tests build their faces directly, without a PDF. The last test joins both halves by stamping
 * content with faces that came from a file.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/pdf/Reader.h"
#include "raster/GlyphPassFixtures.h"
#include "raster/PageFixture.h"
#include "raster/PageFontFaces.h"

namespace raster::UnhintedCoverage {
namespace {

using rastertest::OnePage;

// Built on the first call and then shared by the tests, which only read it.
const core::Bytes& fixtureProgram() {
  static const core::Bytes program = rastertest::squareTriangleFont();
  return program;
}

// A page whose /Font resources are `fonts`, followed by the TrueType objects 4, 5, 6 of the fixture program
// with `entries` in its dictionary, and then `more` objects from 7.
OnePage pageWith(const std::string& fonts, const std::string& entries = "/BaseFont /Fixture /FirstChar 65 /Widths [600 700]",
                 std::vector<std::string> more = {}) {
  OnePage page;
  page.pageEntries = "/Resources << /Font " + fonts + " >>";
  page.objects = rastertest::trueTypeFontObjects(4, fixtureProgram(), entries);
  page.objects.insert(page.objects.end(), more.begin(), more.end());
  return page;
}

// Keys come out in the iteration order of Faces, and the case with two names, A and B, compares
// them in that order.
std::vector<std::string> keysOf(const Faces& faces) {
  std::vector<std::string> keys;
  for (const auto& [key, face] : faces) keys.push_back(key);
  return keys;
}

Faces facesOf(const OnePage& page) {
  auto reader = rastertest::openOnePage(page);
  EXPECT_TRUE(reader);
  // A PDF that does not open is recorded as a failure before the empty result is returned.
  // Otherwise the cases that expect no faces would pass on a broken file.
  return reader ? pageFaces(*reader, 0) : Faces{};
}

TEST(PageFontFaces, OnlySimpleFontsWithEmbeddedTrueTypeGetFaces) {
  // The strings below become objects 7 to 15 in the order they are passed to pageWith: type1 7,
  // its descriptor 8 and program 9, type0 10, cidFont 11, corrupt 12 to 14, standard 15. The
  // references inside them and in the cases rely on that order.
  const std::string type1 = "<< /Type /Font /Subtype /Type1 /BaseFont /T1 /FontDescriptor 8 0 R >>";
  const std::string type1Descriptor = "<< /Type /FontDescriptor /FontName /T1 /Flags 32 /FontFile 9 0 R >>";
  const std::string type1Program = rastertest::streamObject("%!PS-AdobeFont-1.0: T1");
  const std::string type0 =
      "<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [11 0 R] >>";
  // The descriptor is object 5, the one of the good fixture font. The program can therefore be
  // loaded, and the case gives no face because of the kind of font.
  const std::string cidFont = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /C /FontDescriptor 5 0 R "
                              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>";
  const std::string corrupt = "<< /Type /Font /Subtype /TrueType /FontDescriptor 13 0 R >>";
  const std::string corruptDescriptor = "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile2 14 0 R >>";
  const std::string corruptProgram = rastertest::streamObject("\x00\x01\x00\x00 not a font at all");
  const std::string standard = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>";
  struct Case {
    const char* label;
    std::string fonts;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"TrueType beside Type 1", "<< /F1 4 0 R /F2 7 0 R >>", {"F1"}},
      {"Type0 with a TrueType descendant", "<< /F1 10 0 R >>", {}},
      {"a corrupt program leaves the others", "<< /F0 12 0 R /F1 4 0 R >>", {"F1"}},
      {"not embedded", "<< /F3 15 0 R /F1 4 0 R >>", {"F1"}},
      {"values that are no dictionary", "<< /F2 5 /F3 [4 0 R] /F4 (x) /F1 4 0 R >>", {"F1"}},
      {"one program under two names", "<< /A 4 0 R /B 4 0 R >>", {"A", "B"}},
      {"#xx in a key is decoded", "<< /F#31 4 0 R >>", {"F1"}},
      {"font dictionary not a dictionary", "5", {}},
  };
  // Each case gets the same nine extra objects and differs only in its /Font value, so unused
  // objects in the file must not produce faces.
  for (const Case& c : cases) {
    const auto faces = facesOf(pageWith(c.fonts, "/BaseFont /Fixture",
                                        {type1, type1Descriptor, type1Program, type0, cidFont, corrupt, corruptDescriptor,
                                         corruptProgram, standard}));
    EXPECT_EQ(keysOf(faces), c.keys) << c.label;
  }
}

// An entry of /Widths that is no number counts as 0 and keeps its place. In [600 /W 700] from code
// 65, the 700 still belongs to code 67; dropping the name would move it to 66. In the base name,
// C3 A9 is valid UTF-8 and stays, while the lone FF becomes EF BF BD, the replacement character.
TEST(PageFontFaces, ReadsFirstCharWidthsAndBaseFontAsWritten) {
  struct Case {
    const char* label;
    std::string entries;
    std::int64_t first;
    std::vector<double> widths;
    std::string baseName;
  };
  const Case cases[] = {
      {"all present", "/BaseFont /ABCDEF+Fixture /FirstChar 65 /Widths [600 700.5]", 65, {600, 700.5}, "ABCDEF+Fixture"},
      {"no /FirstChar", "/Widths [1 2]", 0, {1, 2}, ""},
      {"a real /FirstChar counts as missing", "/FirstChar 32.0 /Widths [1]", 0, {1}, ""},
      {"a name inside /Widths", "/FirstChar 65 /Widths [600 /W 700]", 65, {600, 0, 700}, ""},
      {"/Widths not an array", "/FirstChar 65 /Widths 600", 65, {}, ""},
      {"indirect widths", "/FirstChar 65 /Widths 7 0 R", 65, {300, 0}, ""},
      {"UTF-8 base name, invalid bytes replaced", "/BaseFont /Caf#C3#A9#FF", 0, {}, "Caf\xC3\xA9\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // The extra array is object 7, which only the indirect widths case refers to.
    const auto faces = facesOf(pageWith("<< /F1 4 0 R >>", c.entries, {"[300 (x)]"}));
    // Has to stop the test on a mismatch, since at("F1") throws when the key is absent.
    ASSERT_EQ(faces.size(), 1u) << c.label;
    const Face& face = faces.at("F1");
    EXPECT_EQ(face.first, c.first) << c.label;
    EXPECT_EQ(face.widths, c.widths) << c.label;
    EXPECT_EQ(face.baseName, c.baseName) << c.label;
  }
}

TEST(PageFontFaces, LooksOnlyAtThePagesOwnResources) {
  // Moves the resources from the page to the page tree node. PDF lets a page inherit them from
  // there, but pageFaces is expected to find nothing.
  OnePage page = pageWith("<< /F1 4 0 R >>");
  page.pagesEntries = page.pageEntries;
  page.pageEntries.clear();
  EXPECT_TRUE(facesOf(page).empty());
  // Indirect resource and font dictionaries are followed.
  page = pageWith("7 0 R", "/BaseFont /Fixture", {"<< /F1 4 0 R >>"});
  EXPECT_EQ(keysOf(facesOf(page)), std::vector<std::string>{"F1"});
  page.pageEntries = "/Resources 8 0 R";
  // Object 7 is already the font dictionary, so this one becomes 8, the number /Resources now
  // names. The lookup then passes through two references before it reaches the font.
  page.objects.push_back("<< /Font 7 0 R >>");
  EXPECT_EQ(keysOf(facesOf(page)), std::vector<std::string>{"F1"});
  // A page without resources, and a page index that does not exist.
  page.pageEntries.clear();
  EXPECT_TRUE(facesOf(page).empty());
  auto reader = rastertest::openOnePage(pageWith("<< /F1 4 0 R >>"));
  // Page indices start at 0 and the file has one page, so 1 is just past the end.
  EXPECT_TRUE(pageFaces(*reader, 1).empty());
  EXPECT_TRUE(pageFaces(*reader, -1).empty());
}

TEST(PageFontFaces, WidthsFallBackToTheFontsOwnAdvances) {
  // Codes 31 and 127 lie outside /Widths and take the font's advances; 128 has no glyph.
  const core::Bytes program = rastertest::makeOutlineFont(
      "Advances",
      {{{{{0, 0}, {100, 0}, {100, 100}}}, 444, {31}},
       {{{{0, 0}, {100, 0}, {100, 100}}}, 555, {127}},
       {{}, 250, {32}}},
      rastertest::CharacterMap::unicode, 2000);
  // The 95 widths cover codes 32 to 126. Advances of the font are scaled to thousandths of an em:
  // 555 of 2000 units give 555 * 1000 / 2000 = 277.5.
  Face face{text::FontFace::load(text::FontFace::copyProgram(program), 0), 32, std::vector<double>(95, 333), ""};
  ASSERT_TRUE(face.font);
  EXPECT_EQ(glyphWidth(31, face), 222);   // 444 of 2000 units
  EXPECT_EQ(glyphWidth(127, face), 277.5);
  EXPECT_EQ(glyphWidth(32, face), 333);
  EXPECT_EQ(glyphWidth(126, face), 333);
  EXPECT_EQ(glyphWidth(128, face), 0);
  // A /FirstChar far out of range never wraps into the widths.
  face.first = std::numeric_limits<std::int64_t>::min();
  // Code 32 minus this first code would be 2^63 + 32, more than a signed 64-bit integer holds. The
  // code has to count as outside /Widths and take the font's own 250 of 2000 units, which is 125,
  // not 333.
  EXPECT_EQ(glyphWidth(32, face), 125);
}

// Draws the same two letters through fonts that differ in character map and units per em, and
// compares the bounds of each glyph path with those from the default fixture. A wrong glyph lookup
// or a missed scale by units per em would move the bounds.
TEST(PageFontFaces, EveryCharacterMapGivesTheSameOutlines) {
  using rastertest::CharacterMap;
  const auto reference = stamps("BT /F1 12 Tf 100 700 Td (AB) Tj", rastertest::fixtureFaces(), rastertest::renderAt(2));
  ASSERT_EQ(reference.size(), 2u);
  struct Case {
    CharacterMap map;
    int unitsPerEm;
  };
  for (const Case& c : {Case{CharacterMap::symbol, 1000}, Case{CharacterMap::macRoman, 1000},
                        Case{CharacterMap::unicode, 2000}, Case{CharacterMap::symbol, 2048}}) {
    const Faces faces{{"F1", rastertest::fixtureFace("Sans", 65, {600, 700}, c.map, c.unitsPerEm)}};
    const auto list = stamps("BT /F1 12 Tf 100 700 Td (AB) Tj", faces, rastertest::renderAt(2));
    // The loop below indexes both lists up to 1, so a missing glyph has to end the test here.
    ASSERT_EQ(list.size(), 2u) << int(c.map) << " " << c.unitsPerEm;
    for (std::size_t i = 0; i < 2; ++i) {
      const gfx::Rect expected = *reference[i].path().controlBounds();
      const gfx::Rect actual = *list[i].path().controlBounds();
      // 2048 units round the fixture's outline to whole units.
      const double tolerance = c.unitsPerEm == 2048 ? 0.01 : 1e-9;
      EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
      EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance);
      EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance);
    }
  }
}

TEST(PageFontFaces, EscapedResourceNamesInContentDoNotMatchDecodedKeys) {
  // The file's key /F#31 reads as F1; content naming /F#31 keeps its escape and finds no face.
  const auto faces = facesOf(pageWith("<< /F#31 4 0 R >>"));
  ASSERT_EQ(keysOf(faces), std::vector<std::string>{"F1"});
  EXPECT_TRUE(stamps("BT /F#31 12 Tf 100 700 Td (AB) Tj", faces, rastertest::renderAt(2)).empty());
  // The same faces do draw when the name matches, so the empty result above comes from the name
  // alone.
  EXPECT_EQ(stamps("BT /F1 12 Tf 100 700 Td (AB) Tj", faces, rastertest::renderAt(2)).size(), 2u);
}

}  // namespace
}  // namespace raster::UnhintedCoverage
