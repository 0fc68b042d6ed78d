// Stamps of replayed widget values: which replays and runs make them, where their outlines land on the
// image's pixel grid (anchored at the render rectangle's corner, as the page's own stamps are), and their ink.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "forms/EmbeddedFontCollection.h"
#include "platform/pdf/Reader.h"
#include "raster/PageFixture.h"
#include "raster/PageFontFaces.h"
#include "raster/ReplayStamps.h"
#include "raster/TextInterpreter.h"
#include "raster/TrueTypeFixture.h"

namespace raster::PageRasterizer {
namespace {

using ReplayRun = forms::AppearanceReplay::Run;
using UnhintedCoverage::Ink;
using UnhintedCoverage::Stamp;

// Two faces of the square-and-triangle fixture font: a plain one and a dotted handwriting one. Their square
// "A" runs from (100, 0) to (600, 500) thousandths of the size, advance 700; the triangle "B" is 500 wide.
const QString kSquares = QStringLiteral("QzxReplaySquares");
const QString kDots = QStringLiteral("QzxSquaresPrimaryDots");

// The objects of a simple TrueType font of the fixture under `name`, numbered from `first`.
std::vector<std::string> fixtureFontObjects(int first, const std::string& name) {
  std::string widths = "250";
  for (int code = 33; code < 65; ++code) widths += " 0";
  widths += " 700 500";
  std::vector<std::string> objects = rastertest::trueTypeFontObjects(
      first, rastertest::squareTriangleFont(name),
      "/BaseFont /" + name + " /FirstChar 32 /LastChar 66 /Widths [" + widths + "]");
  const std::string fixtureName = "/FontName /Fixture";
  objects[1].replace(objects[1].find(fixtureName), fixtureName.size(), "/FontName /" + name);
  return objects;
}

// A page whose resources hold both faces (as /F1 and /F2) and whose content is `content`.
std::string fontPagePdf(const std::string& content) {
  rastertest::OnePage page;
  page.pageEntries = "/Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 8 0 R >> >>";
  page.objects.push_back(rastertest::streamObject(content));
  for (auto& object : fixtureFontObjects(5, kSquares.toStdString())) page.objects.push_back(object);
  for (auto& object : fixtureFontObjects(8, kDots.toStdString())) page.objects.push_back(object);
  return rastertest::onePagePdf(page);
}

// The faces are found by name for drawing once they are registered, as an opened document's are.
void registerFixtureFaces() {
  static const bool registered = [] {
    const std::string pdf = fontPagePdf("");
    forms::DocumentFont::registerEmbeddedFontsFromData(core::bytesOf(pdf), std::nullopt);
    return true;
  }();
  ASSERT_TRUE(registered);
}

ReplayRun run(const QString& text, std::vector<double> advances, double fontSize = 10, const QString& font = kSquares) {
  ReplayRun r;
  r.text = text;
  r.fontName = font;
  r.fontSize = fontSize;
  r.origin = {2, 3};
  r.advances = std::move(advances);
  return r;
}

// A widget at `bounds` whose stream box is `bbox` (by default the widget's size) holding the runs.
RasterReplay replay(const gfx::Rect& bounds, std::vector<ReplayRun> runs, std::optional<gfx::Rect> bbox = std::nullopt) {
  RasterReplay r;
  r.bounds = bounds;
  r.placement.runs = std::move(runs);
  r.placement.bbox = bbox.value_or(gfx::Rect{0, 0, bounds.width, bounds.height});
  return r;
}

const gfx::Rect kRect{0, 0, 200, 200};

std::vector<Stamp> stampsOf(const RasterReplay& r, const gfx::Rect& rect = kRect, double scaleX = 2,
                            double scaleY = 2) {
  return replayStamps({r}, rect, scaleX, scaleY);
}

gfx::Rect boundsOf(const Stamp& stamp) { return stamp.path().controlBounds().value_or(gfx::Rect{}); }

class ReplayStamps : public ::testing::Test {
 protected:
  void SetUp() override { registerFixtureFaces(); }
};

TEST_F(ReplayStamps, ReplaysWithin24PointsOfTheRectangleAreStamped) {
  const gfx::Rect rect{100, 100, 200, 200};
  struct Case {
    double left;  // how far the widget's right edge lies left of the rectangle
    std::size_t stamps;
  } const cases[] = {{20, 2}, {23.9, 2}, {24, 0}, {30, 0}};
  for (const Case& c : cases) {
    const RasterReplay r = replay({100 - c.left - 40, 150, 40, 20}, {run("AB", {7, 5})});
    EXPECT_EQ(stampsOf(r, rect).size(), c.stamps) << c.left;
  }
}

TEST_F(ReplayStamps, RunsThatCannotBeResolvedMakeNoStamps) {
  struct Case {
    const char* name;
    ReplayRun run;
    std::size_t stamps;
  };
  ReplayRun red = run("AB", {7, 5});
  red.red = 0.8;
  ReplayRun nearBlack = run("AB", {7, 5});
  nearBlack.red = nearBlack.green = nearBlack.blue = 0.05;
  const Case cases[] = {
      {"two glyphs, two advances", run("AB", {7, 5}), 2},
      {"two glyphs, three advances", run("AB", {7, 5, 7}), 0},
      {"two glyphs, one advance", run("AB", {7}), 0},
      {"a character without a glyph", run("AC", {7, 5}), 0},
      {"no drawing font", run("AB", {7, 5}, 10, QStringLiteral("QzxNoSuchFace")), 0},
      {"size 0", run("AB", {7, 5}, 0), 0},
      {"red text keeps its colour", red, 0},
      {"near-black text", nearBlack, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stampsOf(replay({10, 10, 80, 20}, {c.run})).size(), c.stamps) << c.name;
  }
  // The other runs of the widget still make theirs.
  EXPECT_EQ(stampsOf(replay({10, 10, 80, 20}, {run("AB", {7, 5, 7}), run("BA", {5, 7})})).size(), 2u);
}

TEST_F(ReplayStamps, InkFollowsTheSizeOnThePage) {
  // The widget is twice the height of its stream's box: sizes double on the page.
  struct Case {
    double fontSize;
    Ink ink;
  } const cases[] = {{10, Ink::processBlack}, {9.75, Ink::processBlack}, {9.7, Ink::deviceBlack}, {5, Ink::deviceBlack}};
  for (const Case& c : cases) {
    const auto stamps = stampsOf(replay({10, 10, 80, 40}, {run("A", {7}, c.fontSize)}, gfx::Rect{0, 0, 80, 20}));
    ASSERT_EQ(stamps.size(), 1u) << c.fontSize;
    EXPECT_EQ(stamps[0].ink, c.ink) << c.fontSize;
    EXPECT_NEAR(boundsOf(stamps[0]).height, c.fontSize, 1e-9) << c.fontSize;
    EXPECT_EQ(stamps[0].growDownPixels, 0);
  }
}

TEST_F(ReplayStamps, AStreamBoxUnderOnePointDoesNotScale) {
  struct Case {
    double boxWidth;
    double squareWidth;  // of the "A" on the page
  } const cases[] = {{0.5, 5}, {1, 5}, {20, 10}, {80, 2.5}};
  for (const Case& c : cases) {
    const auto stamps = stampsOf(replay({10, 10, 40, 10}, {run("A", {7})}, gfx::Rect{0, 0, c.boxWidth, 10}));
    ASSERT_EQ(stamps.size(), 1u) << c.boxWidth;
    EXPECT_NEAR(boundsOf(stamps[0]).width, c.squareWidth, 1e-9) << c.boxWidth;
  }
}

TEST_F(ReplayStamps, DottedHandwritingFacesSitLower) {
  // At 2 pixels per point up, 0.06 pixel is 0.03 point; the face's name is matched ignoring case.
  struct Case {
    QString font;
    double scaleY;
    double drop;
  } const cases[] = {{kDots, 2, 0.03},
                     {QStringLiteral("qzxsquaresPRIMARYDOTS"), 2, 0.03},
                     {kDots, 4, 0.015},
                     {kSquares, 2, 0}};
  for (const Case& c : cases) {
    // The pen is on the grid: y = 10 + 3.
    const auto stamps = stampsOf(replay({10, 10, 80, 20}, {run("A", {7}, 10, c.font)}), kRect, 2, c.scaleY);
    ASSERT_EQ(stamps.size(), 1u) << c.font.toStdString();
    EXPECT_NEAR(boundsOf(stamps[0]).minY(), 13 - c.drop, 1e-9) << c.font.toStdString();
  }
}

TEST_F(ReplayStamps, PensSnapToTheGridOfTheRenderRectangle) {
  // The square starts 1 point right of its pen at 10 points; the widget's stream box is its own size, so the
  // pen is the widget's corner plus the run's origin (2, 3).
  struct Case {
    double rectMinX, rectMinY;
    double penX, penY;
    double x, y;  // where the pen lands
  } const cases[] = {
      {0, 0, 10.3, 20, 10.5, 20},       // 20.6 pixels round to 21
      {0, 0, 10.25, 20.2, 10.5, 20},    // 20.5 goes away from zero
      {0, 0, 10.2, 20.3, 10, 20.5},
      {0.25, 0, 10.3, 20, 10.25, 20},   // a tile whose corner is a quarter pixel off the page's grid
      {0.25, 0.125, 10.3, 20, 10.25, 20.125},
      {-0.25, 0, 10.25, 20, 10.25, 20},
  };
  for (const Case& c : cases) {
    const gfx::Rect rect{c.rectMinX, c.rectMinY, 200, 200};
    const auto stamps = stampsOf(replay({c.penX - 2, c.penY - 3, 80, 20}, {run("A", {7})}), rect);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_NEAR(boundsOf(stamps[0]).minX(), c.x + 1, 1e-9) << c.rectMinX << " " << c.penX;
    EXPECT_NEAR(boundsOf(stamps[0]).minY(), c.y, 1e-9) << c.rectMinY << " " << c.penY;
    // What finds the drawn glyph is the pen itself.
    EXPECT_NEAR(stamps[0].origin.x, c.penX, 1e-9);
    EXPECT_NEAR(stamps[0].origin.y, c.penY, 1e-9);
  }
}

TEST_F(ReplayStamps, ASpaceAdvancesWithoutAStamp) {
  // Advances are scaled across with the widget: its box is twice the stream's width.
  const auto stamps =
      stampsOf(replay({10, 10, 160, 20}, {run("A BA", {7, 2.5, 5, 7})}, gfx::Rect{0, 0, 80, 20}));
  ASSERT_EQ(stamps.size(), 3u);
  const double pen = 10 + 2 * 2;
  EXPECT_NEAR(stamps[0].origin.x, pen, 1e-9);
  EXPECT_NEAR(stamps[1].origin.x, pen + (7 + 2.5) * 2, 1e-9);
  EXPECT_NEAR(stamps[2].origin.x, pen + (7 + 2.5 + 5) * 2, 1e-9);
  EXPECT_EQ(stamps[1].glyph, rastertest::kTriangleGlyph);
  EXPECT_EQ(stamps[2].glyph, rastertest::kSquareGlyph);
}

TEST_F(ReplayStamps, RunClipsAreMappedOntoThePage) {
  ReplayRun clipped = run("A", {7});
  clipped.clip = gfx::Rect{1, 1, 30, 10};
  const auto stamps = stampsOf(replay({10, 10, 160, 20}, {clipped}, gfx::Rect{0, 0, 80, 20}));
  ASSERT_EQ(stamps.size(), 1u);
  ASSERT_TRUE(stamps[0].clip);
  EXPECT_NEAR(stamps[0].clip->minX(), 12, 1e-9);
  EXPECT_NEAR(stamps[0].clip->minY(), 11, 1e-9);
  EXPECT_NEAR(stamps[0].clip->width, 60, 1e-9);
  EXPECT_NEAR(stamps[0].clip->height, 10, 1e-9);
}

TEST_F(ReplayStamps, OnATileReplayAndPageStampsShareTheGrid) {
  // The same glyph at the same origin, once in the page's content and once in a replayed widget, on tiles
  // whose corners lie off the page's pixel grid.
  const std::string content = "BT /F1 10 Tf 1 0 0 1 50.3 40.2 Tm (A) Tj ET";
  const auto reader = pdf::Reader::open(core::bytesOf(fontPagePdf(content)));
  ASSERT_TRUE(reader);
  const UnhintedCoverage::Faces faces = UnhintedCoverage::pageFaces(*reader, 0);
  for (const gfx::Rect tile : {gfx::Rect{30.125, 20.375, 100, 100}, gfx::Rect{0, 0, 250, 250},
                               gfx::Rect{-7.3, 12.9, 100, 100}}) {
    UnhintedCoverage::TextRender render;
    render.rect = tile;
    render.scaleX = render.scaleY = render.scale = 2;
    const std::vector<Stamp> page = UnhintedCoverage::stamps(content, faces, render);
    const std::vector<Stamp> replayed = stampsOf(replay({48.3, 37.2, 80, 20}, {run("A", {7})}), tile);
    ASSERT_EQ(page.size(), 1u);
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_NEAR(boundsOf(replayed[0]).minX(), boundsOf(page[0]).minX(), 1e-9) << tile.minX();
    EXPECT_NEAR(boundsOf(replayed[0]).minY(), boundsOf(page[0]).minY(), 1e-9) << tile.minY();
    EXPECT_NEAR(boundsOf(replayed[0]).width, boundsOf(page[0]).width, 1e-9);
    EXPECT_EQ(replayed[0].glyph, page[0].glyph);
  }
}

}  // namespace
}  // namespace raster::PageRasterizer
