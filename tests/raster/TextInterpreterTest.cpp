/*
 * Feeds short PDF content streams to the text interpreter and compares the glyph stamps that come
 * back with positions worked out by hand. Streams mostly start from one shared prefix and go
 * through one helper, which supplies default faces and a render of 2 pixels per point. A stamp
 * carries two positions: its origin is the exact text position, while its path has already been
 * snapped to the pixel grid, so tests read one or the other depending on what they check. Where a
 * string must yield no stamp, a plain B often follows it to reveal how far the text moved.
 */
#include <gtest/gtest.h>

#include "raster/GlyphPassFixtures.h"
#include "raster/TextInterpreter.h"

namespace raster::UnhintedCoverage {
namespace {

using rastertest::fixtureFaces;
using rastertest::renderAt;

// Ends in a space so that operators can be appended directly. It is seven tokens long, which the
// cancellation test counts on. At this size A advances 7.2 points, B 8.4 and the space 3.
const std::string kStart = "BT /F1 12 Tf 100 700 Td ";

// The default render has a grid of half points, so a snapped coordinate is a multiple of 0.5 from
// the corner of the render rectangle.
std::vector<Stamp> run(const std::string& content, const Faces& faces = fixtureFaces(),
                       const TextRender& render = renderAt(2)) {
  return stamps(content, faces, render);
}

std::vector<double> originsX(const std::vector<Stamp>& list) {
  std::vector<double> xs;
  for (const Stamp& s : list) xs.push_back(s.origin.x);
  return xs;
}

// Reads the snapped path in page space. The result is dereferenced unchecked, so pass only stamps
// whose path has points.
gfx::Rect bounds(const Stamp& stamp) { return *stamp.path().controlBounds(); }

// The size assertion leaves this helper but not the calling test, so a wrong count skips the
// element checks, which would otherwise read past the end, and the caller goes on with its next
// case.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& label) {
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << label << " #" << i;
}

TEST(TextInterpreter, PlacesOutlinesOnThePixelGrid) {
  const auto list = run(kStart + "(AB) Tj ET");
  ASSERT_EQ(list.size(), 2u);
  // A: the square (100, 0)-(600, 500) at 12 points from (100, 700).
  EXPECT_EQ(list[0].glyph, rastertest::kSquareGlyph);
  EXPECT_EQ(list[0].origin, (gfx::Point{100, 700}));
  const gfx::Rect a = bounds(list[0]);
  EXPECT_NEAR(a.minX(), 101.2, 1e-9);
  EXPECT_NEAR(a.maxX(), 107.2, 1e-9);
  EXPECT_NEAR(a.minY(), 700, 1e-9);
  EXPECT_NEAR(a.maxY(), 706, 1e-9);
  // B: its origin 107.2 lands on 107 (214.4 pixels round to 214); the stamp keeps the unsnapped origin.
  EXPECT_EQ(list[1].glyph, rastertest::kTriangleGlyph);
  EXPECT_NEAR(list[1].origin.x, 107.2, 1e-9);
  const gfx::Rect b = bounds(list[1]);
  // The triangle's leftmost point is at 0 in the font, so the left edge of its bounds is the
  // snapped origin itself: 107, not 107.2.
  EXPECT_NEAR(b.minX(), 107, 1e-9);
  EXPECT_NEAR(b.maxX(), 113, 1e-9);
  EXPECT_NEAR(b.maxY(), 707.2, 1e-9);
  for (const Stamp& s : list) {
    EXPECT_FALSE(s.clip);
    EXPECT_EQ(s.ink, Ink::deviceBlack);
    EXPECT_EQ(s.growDownPixels, 0);
  }
}

// B is used throughout because its outline starts at x 0 and y 0, which makes the minimum of its
// bounds equal to the snapped origin.
TEST(TextInterpreter, SnapsHalvesAwayFromZeroFromTheRenderRectangle) {
  // 10.25 points are 20.5 pixels, which round to 21: 10.5 points.
  auto list = run("BT /F1 12 Tf 10.25 700 Td (B) Tj ET");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(bounds(list[0]).minX(), 10.5, 1e-9);
  // The grid is anchored at the render rectangle's corner, not at the page's.
  list = run("BT /F1 12 Tf 10.25 700.1 Td (B) Tj ET", fixtureFaces(), renderAt(2, {0.3, 0.2, 300, 792}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(bounds(list[0]).minX(), 0.3 + 20 / 2.0, 1e-9);  // (10.25 - 0.3) * 2 = 19.9 -> 20
  // (700.1 - 0.2) * 2 = 1399.8 -> 1400, so the baseline moves up to 700.2.
  EXPECT_NEAR(bounds(list[0]).minY(), 0.2 + 1400 / 2.0, 1e-9);
  // Without a scale an axis is left as it is.
  auto render = renderAt(2);
  render.scaleX = 0;
  list = run("BT /F1 12 Tf 10.25 700.1 Td (B) Tj ET", fixtureFaces(), render);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(bounds(list[0]).minX(), 10.25, 1e-9);
}

TEST(TextInterpreter, MovesTheTextAsTheOperatorsSay) {
  struct Case {
    const char* label;
    std::string content;
    std::vector<double> x;
    std::vector<double> y;
  };
  // Expected values are unsnapped origins in page space. Tz 50 halves the advance of A from 7.2 to
  // 3.6. TJ subtracts its numbers in thousandths of the size, so -500 at 10 points adds 5 to the
  // advance of 6. Under cm, x is 2 * 100 + 10 = 210 and the advance 2 * 3.6. A failed Tf takes /F2
  // but leaves /F1, which 24 Tf then picks up, giving an advance of 14.4.
  const Case cases[] = {
      {"Tz 50", kStart + "50 Tz (AB) Tj", {100, 103.6}, {700, 700}},
      {"Tz 0 and -50 change nothing", kStart + "0 Tz -50 Tz (AB) Tj", {100, 107.2}, {700, 700}},
      {"TL and T*", kStart + "10 TL T* (A) Tj", {100}, {690}},
      {"TD sets the leading", kStart + "0 -14 TD (A) Tj T* (A) Tj", {100, 100}, {686, 672}},
      {"quote", kStart + "10 TL (A) ' (B) '", {100, 100}, {690, 680}},
      {"quote with another operand moves nothing", kStart + "10 TL 5 ' (B) Tj", {100}, {700}},
      {"TJ -500", "BT /F1 10 Tf 100 700 Td [(A) -500 (B)] TJ", {100, 111}, {700, 700}},
      {"Tj for comparison", "BT /F1 10 Tf 100 700 Td (AB) Tj", {100, 106}, {700, 700}},
      {"TJ skips other elements", "BT /F1 10 Tf 100 700 Td [(A) /N [(B)] (B)] TJ", {100, 106}, {700, 700}},
      {"Tm", "BT /F1 12 Tf 1 0 0 1 50 60 Tm (A) Tj", {50}, {60}},
      {"Tc and Tw", kStart + "2 Tc 5 Tw (A B) Tj", {100, 100 + 7.2 + 2 + 3 + 2 + 5}, {700, 700}},
      {"word space only for code 32", kStart + "5 Tw (AB) Tj", {100, 107.2}, {700, 700}},
      {"cm", "2 0 0 2 10 20 cm BT /F1 6 Tf 100 300 Td (AB) Tj", {210, 210 + 7.2}, {620, 620}},
      {"Tf after two names changes nothing", kStart + "/F1 /F2 Tf (AB) Tj", {100, 107.2}, {700, 700}},
      {"the name left behind serves the next Tf", kStart + "/F1 /F2 Tf 24 Tf (AB) Tj", {100, 114.4}, {700, 700}},
      {"Q with an empty stack", "Q " + kStart + "Q (AB) Tj", {100, 107.2}, {700, 700}},
      {"Q restores font, spacing and matrices",
       kStart + "q 2 0 0 2 0 0 cm /F1 20 Tf 5 Tc 30 Tz 9 9 Td Q (AB) Tj", {100, 107.2}, {700, 700}},
      {"Tj outside BT uses up its string", kStart + "ET (A) Tj BT 100 700 Td Tj (B) Tj", {100}, {700}},
      {"a font without a face neither stamps nor moves", kStart + "/F9 12 Tf (AB) Tj /F1 12 Tf (B) Tj", {100}, {700}},
      {"size 0 shows nothing", "BT /F1 0 Tf 100 700 Td (AB) Tj /F1 12 Tf (B) Tj", {100}, {700}},
      {"empty string", kStart + "() Tj (B) Tj", {100}, {700}},
      {"operands of unknown operators stay", kStart + "/F1 12 re Tf (AB) Tj", {100, 107.2}, {700, 700}},
  };
  for (const Case& c : cases) {
    const auto list = run(c.content);
    std::vector<double> ys;
    for (const Stamp& s : list) ys.push_back(s.origin.y);
    // Both axes are compared under the same label; a missing or extra stamp shows up as a size
    // mismatch in each.
    expectNear(originsX(list), c.x, c.label);
    expectNear(ys, c.y, c.label);
  }
}

TEST(TextInterpreter, SizeRuleFollowsTheRenderScale) {
  struct Case {
    const char* base;
    double size;
    double scale;
    bool stamped;
  };
  // A plain font is stamped while size times scale stays below 80: 26.6 * 3 = 79.8 passes and 26.7
  // * 3 = 80.1 does not. A scale of 0 gives the same limit as a scale of 2, namely 40 points. The
  // dotted name is stamped far beyond that limit.
  const Case cases[] = {
      {"Sans", 39.9, 2, true},  {"Sans", 40, 2, false},     {"Sans", 19.9, 4, true},
      {"Sans", 20, 4, false},   {"Sans", 39.9, 2.001, true}, {"Sans", 40, 2.001, false},
      {"Sans", 26.6, 3, true},  {"Sans", 26.7, 3, false},   {"XYZ+DOTTEDSans", 400, 2, true},
      {"Sans", 39.9, 0, true},  {"Sans", 40, 0, false},
  };
  for (const Case& c : cases) {
    // The trailing B at 10 points is small enough to be stamped at these scales, so the last stamp
    // tells how far A moved the text even when A has none.
    const std::string content = "BT /F1 " + std::to_string(c.size) + " Tf 100 400 Td (A) Tj /F1 10 Tf (B) Tj";
    const auto list = run(content, fixtureFaces(c.base), renderAt(c.scale, {0, 0, 612, 792}));
    const std::string label = std::string(c.base) + " " + std::to_string(c.size) + " at " + std::to_string(c.scale);
    ASSERT_EQ(list.size(), c.stamped ? 2u : 1u) << label;
    // The string moves the text whether or not it takes stamps.
    EXPECT_NEAR(list.back().origin.x, 100 + 0.6 * c.size, 1e-6) << label;
    EXPECT_EQ(list.front().growDownPixels, std::string(c.base).find("DOTTED") != std::string::npos ? 0.24 : 0) << label;
  }
  // The name matches in any mix of upper and lower case, but a size of 0 is refused even when the
  // name matches.
  EXPECT_FALSE(isDottedFont("dotted", 0, 2));
  EXPECT_TRUE(isDottedFont("DoTtEd", 1000, 2));
  EXPECT_FALSE(isDottedFont("", 1000, 2));
}

TEST(TextInterpreter, RotatedTextAdvancesWithoutStamps) {
  EXPECT_TRUE(run("BT /F1 12 Tf 0.866 0.5 -0.5 0.866 100 700 Tm (AB) Tj").empty());
  EXPECT_TRUE(run("0 1 -1 0 600 0 cm " + kStart + "(AB) Tj").empty());
  // A barely skewed matrix still takes stamps.
  EXPECT_EQ(run("BT /F1 12 Tf 1 0.0009 0 1 100 700 Tm (AB) Tj").size(), 2u);
  // Rotated text moves the matrix: a second rotated string continues where the first ended.
  Faces faces = fixtureFaces();
  // The advance is called directly because rotated strings leave no stamp to read a position from.
  // At size 10 the three characters move 6, 7 and 2.5, so tx ends at 15.5.
  TextGraphics state;
  state.fontSize = 10;
  advanceText(core::bytesOf("AB "), faces.at("F1"), state);
  EXPECT_NEAR(state.text.tx, 6 + 7 + 2.5, 1e-9);
}

// The rectangle spans x 100 to 412. At 12 points the area therefore reaches down to 64 and ends
// before 448, which is why an origin at exactly 448 is refused. The test is made per glyph and on
// its origin, so a string can lose its first glyph and keep its second.
TEST(TextInterpreter, StampsOnlyGlyphsNearTheImage) {
  // With 12 points the area reaches 36 points past the rectangle.
  const auto render = renderAt(2, {100, 0, 312, 792});
  auto list = run("BT /F1 12 Tf 70 700 Td (A) Tj ET", fixtureFaces(), render);
  EXPECT_EQ(list.size(), 1u);
  list = run("BT /F1 12 Tf 60 700 Td (AB) Tj ET", fixtureFaces(), render);
  ASSERT_EQ(list.size(), 1u);  // A is 40 points out; B, 32.8 points out after A's advance, is in
  EXPECT_NEAR(list[0].origin.x, 67.2, 1e-9);
  // A large size widens the area: 3 x 20 = 60 points.
  EXPECT_EQ(run("BT /F1 20 Tf 45 700 Td (A) Tj ET", fixtureFaces(), render).size(), 1u);
  // The maximum edges lie outside.
  EXPECT_TRUE(run("BT /F1 12 Tf 448 700 Td (A) Tj ET", fixtureFaces(), render).empty());
}

// The literal is split after \x80 because B is a hexadecimal digit and would otherwise be read as
// part of the escape.
TEST(TextInterpreter, GlyphsWithoutInkMakeNoStamps) {
  // The space has no outline; code 0x80 has no glyph in the font's map.
  const auto list = run(kStart + "(A \x80" "B) Tj");
  ASSERT_EQ(list.size(), 2u);
  // The space takes the font's own advance (250), 0x80 none: B lands at 100 + 7.2 + 3.
  EXPECT_NEAR(list[1].origin.x, 110.2, 1e-9);
}

TEST(TextInterpreter, AsksForCancellationEverySixtyFourTokens) {
  std::string content = kStart + "1 Tz ";  // 9 tokens; the text hardly moves
  for (int i = 0; i < 100; ++i) content += "(A) Tj ";
  int asked = 0;
  auto render = renderAt(2);
  // Says no at token 0 and yes at token 64. Token 63 is a string whose Tj would be token 64, so
  // that show is not carried out. The stamps made before the stop are still returned.
  render.isCancelled = [&] { return ++asked == 2; };
  const auto list = run(content, fixtureFaces(), render);
  EXPECT_EQ(asked, 2);
  // Tokens 9 to 62 are 27 shows; token 64 is where the second question is asked.
  EXPECT_EQ(list.size(), 27u);
  // Both callbacks count in the same variable, so it has to start again from zero.
  asked = 0;
  render.isCancelled = [&] { return ++asked > 100; };
  EXPECT_EQ(run(content, fixtureFaces(), render).size(), 100u);
  EXPECT_EQ(asked, 4);  // tokens 0, 64, 128 and 192 of 209
}

TEST(TextInterpreter, RestampsOnlyVisibleNearBlackFills) {
  struct Case {
    std::string setup;
    bool stamped;
  };
  // The even modes 0, 2, 4 and 6 include a fill; the odd ones do not, and a fractional mode is
  // refused. Choosing a colour space resets the colour to its initial value: black for the device
  // spaces, but all zeros for a four-component ICC space, which means no ink and so no stamp. Q
  // brings back both colour and mode, and the stroke colour has no influence.
  const Case cases[] = {
      {"", true},
      {"3 Tr", false},
      {"7 Tr", false},
      {"1 Tr", false},
      {"5 Tr", false},
      {"2 Tr", true},
      {"4 Tr", true},
      {"6 Tr", true},
      {"0.5 Tr", false},
      {"1 g", false},
      {"0.5 g", false},
      {"0.1 g", true},
      {"1 0 0 rg", false},
      {"0.1 0.05 0.1 rg", true},
      {"0 g", true},
      {"0 0 0 rg", true},
      {"0 0 0 1 k", true},
      {"0 0 0 0.95 k", true},
      {"0.2 0 0 0 k", false},
      {"1 1 1 0 k", true},
      {"/Pattern cs /P0 scn", false},
      {"/Sep cs 1 scn", false},
      {"/DeviceRGB cs", true},
      {"/DeviceRGB cs 1 1 1 sc", false},
      {"/DeviceCMYK cs", true},
      {"/DeviceCMYK cs 0 0 0 0 scn", false},
      {"/DeviceGray cs 0.7 sc", false},
      {"/ICC3 cs", true},
      {"/ICC3 cs 1 1 1 scn", false},
      {"/ICC4 cs", false},
      {"/ICC4 cs 0 0 0 1 scn", true},
      {"/ICC1 cs 0 sc", true},
      {"1 g /DeviceGray cs", true},
      {"1 g q 0 g Q", false},
      {"q 3 Tr Q", true},
      {"1 0 0 rg 0 0 0 RG", false},
  };
  auto render = renderAt(2);
  // Maps a resource name to its number of components, which decides how the operands after cs are
  // read as a colour.
  render.iccSpaces = {{"ICC1", 1}, {"ICC3", 3}, {"ICC4", 4}};
  for (const Case& c : cases) {
    // Mode and colour are reset before B, so B is stamped in each case and its origin shows the
    // advance of A.
    const auto list = run(kStart + c.setup + " (A) Tj 0 Tr 0 g (B) Tj", fixtureFaces(), render);
    ASSERT_EQ(list.size(), c.stamped ? 2u : 1u) << c.setup;
    // Text that is not restamped still moves.
    EXPECT_NEAR(list.back().origin.x, 107.2, 1e-9) << c.setup;
  }
}

TEST(TextInterpreter, KeepsOnlyTheNewestOperands) {
  // Leftover numbers pile up over "/F1 24"; each failing "Tf" eats two of them, and the last "Tf" then finds
  // the font again, unless the pile pushed it out of the window.
  auto content = [](int leftovers) {
    // Pass an even number: half as many failing Tf then remove the leftovers exactly and expose
    // "/F1 24" again.
    std::string text = kStart + "/F1 24 ";
    for (int i = 0; i < leftovers; ++i) text += "1 ";
    for (int i = 0; i < leftovers / 2; ++i) text += "Tf ";
    return text + "Tf (AB) Tj";
  };
  // An advance of 14.4 means that 24 points took effect; 7.2 means that the last Tf found no font
  // and the 12 points from the start stayed.
  expectNear(originsX(run(content(60000))), {100, 114.4}, "inside the window");
  expectNear(originsX(run(content(70000))), {100, 107.2}, "pushed out");
}

TEST(TextInterpreter, DeepSavesStayBounded) {
  std::string content;
  // No q has its Q until the first text has been shown, so the stack is put under the full depth
  // at once.
  for (int i = 0; i < 70000; ++i) content += "q ";
  content += kStart + "(A) Tj ET";
  for (int i = 0; i < 70000; ++i) content += "Q ";
  // The prefix sets font and position anew, so the second A depends on no restored font; it shows
  // that text still works after the long run of restores.
  content += kStart + "(A) Tj ET";
  EXPECT_EQ(run(content).size(), 2u);
}

}  // namespace
}  // namespace raster::UnhintedCoverage
