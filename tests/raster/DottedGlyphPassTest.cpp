// The dotted glyph pass: which replays take part, its bands, the sample averages, laying the overlay over the
// page, cancellation, and a dotted replay through the whole render (PNGs under the build folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "raster/CoveragePixels.h"
#include "raster/CoveragePlan.h"
#include "raster/CoverageFixtures.h"
#include "raster/DottedFontFixture.h"
#include "raster/DottedGlyphPass.h"
#include "raster/PageFixture.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterFixtures.h"
#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {
namespace {

using forms::AppearanceReplay::Placement;
using ReplayRun = forms::AppearanceReplay::Run;
using rastertest::Rgba8;

ReplayRun textRun(const QString& text, const std::string& fontName, double fontSize, gfx::Point origin = {2, 4}) {
  ReplayRun r;
  r.text = text;
  r.fontName = QString::fromStdString(fontName);
  r.fontSize = fontSize;
  r.origin = origin;
  r.advances.assign(static_cast<std::size_t>(text.size()), fontSize * 0.65);
  return r;
}

// A replay whose stream box is the widget's own size, so stream points land on the page one to one.
RasterReplay replay(const gfx::Rect& bounds, std::vector<ReplayRun> runs) {
  Placement placement;
  placement.runs = std::move(runs);
  placement.bbox = {0, 0, bounds.width, bounds.height};
  return {bounds, placement};
}

RasterReplay dottedReplay(const gfx::Rect& bounds, double fontSize = 48, gfx::Point origin = {2, 4}) {
  return replay(bounds, {textRun("HALE", rastertest::dottedFontName(), fontSize, origin)});
}

RasterImage whitePage(int width, int height) {
  return rastertest::makeRaster(width, height, [](int, int) { return Rgba8{255, 255, 255, 255}; });
}

Rgba8 pixel(const RasterImage& image, int x, int y) {
  const std::uint8_t* p = image.bytes().data() + y * image.bytesPerRow() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Rows of `after` that differ from `before`, first and last; {-1, -1} when none does.
std::pair<int, int> changedRows(const RasterImage& before, const RasterImage& after) {
  std::pair<int, int> rows{-1, -1};
  for (int y = 0; y < before.height(); ++y) {
    const auto* a = before.bytes().data() + y * before.bytesPerRow();
    const auto* b = after.bytes().data() + y * after.bytesPerRow();
    if (std::memcmp(a, b, static_cast<std::size_t>(before.width()) * 4) == 0) continue;
    if (rows.first < 0) rows.first = y;
    rows.second = y;
  }
  return rows;
}

void save(const RasterImage& image, const std::string& name) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/dotted");
  QDir().mkpath(folder);
  image.image().save(folder + "/" + QString::fromStdString(name) + ".png");
}

TEST(DottedGlyphPass, WhichReplaysTakePart) {
  struct Case {
    const char* name;
    std::vector<ReplayRun> runs;
    double scale;
    bool selected;
  };
  const Case cases[] = {
      {"39.9 at 2x", {textRun("A", "KGPrimaryDotted", 39.9)}, 2, false},
      {"40 at 2x", {textRun("A", "KGPrimaryDotted", 40)}, 2, true},
      {"dots, not dotted", {textRun("A", "PrimaryDots", 60)}, 2, false},
      {"capitals", {textRun("A", "DOTTED", 40)}, 2, true},
      {"mixed case", {textRun("A", "ABCDEF+kgDoTtEdLined", 40)}, 2, true},
      {"20 at 4x", {textRun("A", "Dotted", 20)}, 4, true},
      {"40 at 1x", {textRun("A", "Dotted", 40)}, 1, false},
      {"small dotted beside large plain", {textRun("A", "Dotted", 12), textRun("B", "Helvetica", 72)}, 2, false},
      {"any one run", {textRun("A", "Helvetica", 12), textRun("B", "Dotted", 48)}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isDottedReplay(replay({0, 0, 100, 50}, c.runs), largeGlyphSize(c.scale)), c.selected);
  }
}

TEST(DottedGlyphPass, EachSelectedReplayOnceInSnapshotOrder) {
  const std::vector<RasterReplay> replays = {
      replay({0, 0, 10, 10}, {textRun("A", "Dotted", 48), textRun("B", "Dotted", 48)}),
      replay({0, 20, 10, 10}, {textRun("A", "Plain", 48)}),
      replay({0, 40, 10, 10}, {textRun("A", "Dotted", 40)}),
  };
  EXPECT_EQ(dottedReplays(replays, 40), (std::vector<const RasterReplay*>{&replays[0], &replays[2]}));
}

TEST(DottedGlyphPass, BandsAndTheirSampleRows) {
  const TraceGeometry tall = TraceGeometry::of(10, 100);
  EXPECT_EQ(traceBandAt(0, tall), (TraceBand{0, 64, 0, 320}));
  EXPECT_EQ(traceBandAt(64, tall), (TraceBand{64, 36, 192, 400}));
  EXPECT_EQ(tall.scratchBytes(), 384 * 160);  // the tallest band with its overlap
  EXPECT_EQ(TraceGeometry::of(10, 1).scratchBytes(), 4 * 160);
  EXPECT_EQ(traceBandAt(0, TraceGeometry::of(10, 1)), (TraceBand{0, 1, 0, 4}));

  // 400 sample rows over 50 points: 1/8 point each, and 4 points more on every side.
  const gfx::Rect rect{10, 20, 25, 50};
  const gfx::Rect first = traceBandRect(traceBandAt(0, tall), rect, tall);
  EXPECT_DOUBLE_EQ(first.minX(), 6);
  EXPECT_DOUBLE_EQ(first.width, 33);
  EXPECT_DOUBLE_EQ(first.minY(), 70 - 40 - 4);
  EXPECT_DOUBLE_EQ(first.maxY(), 74);
  const gfx::Rect second = traceBandRect(traceBandAt(64, tall), rect, tall);
  EXPECT_DOUBLE_EQ(second.minY(), 16);
  EXPECT_DOUBLE_EQ(second.maxY(), 70 - 24 + 4);
}

TEST(DottedGlyphPass, SamplesAverageIntoTheMaskAndHalveThePage) {
  // Two pixels in one row: the first has 8 of its 16 samples opaque black, the second one opaque red sample.
  const TraceGeometry geometry = TraceGeometry::of(2, 1);
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(geometry.scratchBytes()), 0);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) scratch[static_cast<std::size_t>(row * 32 + column * 4 + 3)] = 255;
  scratch[3 * 32 + 7 * 4 + 0] = 255;
  scratch[3 * 32 + 7 * 4 + 3] = 255;
  std::vector<std::uint8_t> mask(8, 99);
  averageTraceBand(scratch.data(), traceBandAt(0, geometry), geometry, mask.data());
  EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 0, 0, 127, 15, 0, 0, 15}));

  const RasterImage overlay = rastertest::makeRaster(2, 1, [&](int x, int) {
    return Rgba8{mask[x * 4 + 0], mask[x * 4 + 1], mask[x * 4 + 2], mask[x * 4 + 3]};
  });
  const std::optional<RasterImage> laid = assembleImage(overlay, whitePage(2, 1));
  ASSERT_TRUE(laid);
  EXPECT_EQ(pixel(*laid, 0, 0), (Rgba8{128, 128, 128, 255}));
  EXPECT_EQ(pixel(*laid, 1, 0), (Rgba8{255, 240, 240, 255}));
}

TEST(DottedGlyphPass, AssemblingIsPremultipliedSourceOver) {
  struct Case {
    const char* name;
    Rgba8 overlay, base, laid;
  };
  const Case cases[] = {
      {"transparent", {0, 0, 0, 0}, {10, 20, 30, 255}, {10, 20, 30, 255}},
      {"opaque", {200, 0, 0, 255}, {10, 20, 30, 255}, {200, 0, 0, 255}},
      {"half red over blue", {128, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
      {"over transparent", {0, 0, 0, 127}, {0, 0, 0, 0}, {0, 0, 0, 127}},
      {"over half alpha", {60, 60, 60, 60}, {100, 100, 100, 100}, {136, 136, 136, 136}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RasterImage overlay = rastertest::makeRaster(3, 2, [&](int, int) { return c.overlay; });
    const RasterImage base = rastertest::makeRaster(3, 2, [&](int, int) { return c.base; });
    const std::optional<RasterImage> laid = assembleImage(overlay, base);
    ASSERT_TRUE(laid);
    EXPECT_FALSE(laid->sharesPixelsWith(base));
    EXPECT_EQ(pixel(*laid, 2, 1), c.laid);
    EXPECT_EQ(pixel(base, 2, 1), c.base);  // the shared base is left alone
  }
}

TEST(DottedGlyphPass, AssemblingEdgeCases) {
  const RasterImage overlay = rastertest::makeRaster(1, 1, [](int, int) { return Rgba8{0, 0, 0, 255}; });

  const std::optional<RasterImage> empty = assembleImage(overlay, RasterImage{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isNull());

  // An overlay of another size covers the base pixel for pixel.
  const std::optional<RasterImage> stretched = assembleImage(overlay, whitePage(3, 2));
  ASSERT_TRUE(stretched);
  EXPECT_EQ(pixel(*stretched, 2, 1), (Rgba8{0, 0, 0, 255}));

  // A base that is its pixels' only owner is laid over in its own buffer.
  RasterImage only = whitePage(4, 4);
  const std::uint8_t* buffer = only.bytes().data();
  const std::optional<RasterImage> inPlace = assembleImage(overlay, std::move(only));
  ASSERT_TRUE(inPlace);
  EXPECT_EQ(inPlace->bytes().data(), buffer);
  EXPECT_EQ(pixel(*inPlace, 3, 3), (Rgba8{0, 0, 0, 255}));
}

TEST(DottedGlyphPass, NothingToTraceGivesTheImageItself) {
  const RasterImage page = whitePage(100, 200);
  const gfx::Rect rect{0, 0, 50, 100};
  struct Case {
    const char* name;
    std::vector<RasterReplay> replays;
    RasterImage image;
    gfx::Rect rect;
  };
  const Case cases[] = {
      {"no replays", {}, page, rect},
      {"below the large size", {dottedReplay(rect, 39.9)}, page, rect},
      {"rect without height", {dottedReplay(rect)}, page, {0, 0, 50, 0}},
      {"no image", {dottedReplay(rect)}, RasterImage{}, rect},
      {"replay off the page", {dottedReplay({0, 300, 50, 50})}, page, rect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(tracePass(c.replays, c.image, c.rect, 40, {}).sharesPixelsWith(c.image));
  }
}

// The replay's box lies above the second band's rows (with their 4-point margin) in both cases; its dots reach
// down into them. Only a box that reaches the band has the band drawn.
TEST(DottedGlyphPass, BandsThatNoReplayReachesAreNotDrawn) {
  const RasterImage page = whitePage(100, 200);
  const gfx::Rect rect{0, 0, 50, 100};
  // Band 2 (rows 64 to 127) looks for replays from y 32 to 80.
  struct Case {
    gfx::Rect bounds;
    gfx::Point origin;  // in the box; the dots end up between y 55 and 90 either way
    bool secondBandDrawn;
  };
  const Case cases[] = {{{0, 85, 50, 15}, {2, -30}, false}, {{0, 70, 50, 30}, {2, -15}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondBandDrawn);
    const RasterImage traced = tracePass({dottedReplay(c.bounds, 48, c.origin)}, page, rect, 40, {});
    const auto [first, last] = changedRows(page, traced);
    EXPECT_GE(first, 16);
    EXPECT_LT(first, 40);
    if (c.secondBandDrawn) {
      EXPECT_GT(last, 80);
    } else {
      EXPECT_GT(last, 50);
      EXPECT_LE(last, 63);  // the first band's last row: the dots below it are not traced
    }
  }
}

TEST(DottedGlyphPass, CancelledInTheSecondBandGivesTheInputAndTheScratchBack) {
  const RasterImage page = whitePage(100, 200);
  const gfx::Rect rect{0, 0, 50, 100};
  const std::vector<RasterReplay> replays = {dottedReplay(rect, 48, {2, 60}), dottedReplay(rect, 48, {2, 4})};
  for (const bool cancelled : {true, false}) {
    SCOPED_TRACE(cancelled);
    // A known scratch buffer, large enough for the pass, waits in the cache.
    RasterOwnedImage::releaseScratch();
    const RasterOwnedImage::Scratch known = RasterOwnedImage::takeScratch(1 << 20);
    RasterOwnedImage::giveScratch(known);
    int polls = 0;
    const RasterImage traced = tracePass(replays, page, rect, 40, [&] { return cancelled && ++polls == 2; });
    EXPECT_EQ(traced.sharesPixelsWith(page), cancelled);
    if (cancelled) {
      EXPECT_EQ(polls, 2);
    }
    const RasterOwnedImage::Scratch after = RasterOwnedImage::takeScratch(1);
    EXPECT_EQ(after.address, known.address);
    RasterOwnedImage::giveScratch(after);
  }
}

TEST(DottedGlyphPass, TracedDotsOnlyDarkenThePageInsideTheirBands) {
  const RasterImage page = whitePage(100, 200);
  const gfx::Rect rect{0, 0, 50, 100};
  const RasterImage traced = tracePass({dottedReplay({0, 30, 50, 40}, 48, {2, 4})}, page, rect, 40, {});
  ASSERT_FALSE(traced.sharesPixelsWith(page));
  int inked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 100; ++x) {
      const Rgba8 p = pixel(traced, x, y);
      EXPECT_EQ(p.a, 255);
      if (p == Rgba8{255, 255, 255, 255}) continue;
      ++inked;
      // Dots from y 34 to 70 points: rows 60 to 132, and the grey of replayed black.
      EXPECT_GE(y, 56);
      EXPECT_LE(y, 136);
      EXPECT_GE(p.r, 33);
      EXPECT_GE(p.g, 29);
    }
  EXPECT_GT(inked, 200);
  save(traced, "pass-alone");
}

// A dotted replay through the whole render of a page at 2 pixels per point.
TEST(DottedGlyphPass, ThroughTheWholeRender) {
  rastertest::OnePage onePage;
  onePage.pageEntries = "/MediaBox [0 0 300 200] /Contents 4 0 R";
  onePage.objects = {rastertest::streamObject("0 g 20 20 260 1 re f 0 0 1 rg 20 150 60 30 re f")};
  struct Case {
    double fontSize;
    bool traced;
  };
  for (const Case c : {Case{60, true}, Case{39.9, false}}) {
    SCOPED_TRACE(c.fontSize);
    RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::onePagePdf(onePage));
    snapshot.replays = {dottedReplay({30, 40, 240, 90}, c.fontSize, {10, 20})};
    RenderRequest request;
    request.dpi = 144;
    CancelFlag cancel;
    RenderTuning untilText, untilTracing;
    untilText.stopAfter = RenderStep::text;
    untilTracing.stopAfter = RenderStep::dottedGlyphs;
    rastertest::RasterMemoryLog log;
    const std::optional<RasterImage> text = render(snapshot, request, cancel, untilText);
    const std::optional<RasterImage> tracing = render(snapshot, request, cancel, untilTracing);
    const std::optional<RasterImage> whole = render(snapshot, request, cancel);
    ASSERT_TRUE(text && tracing && whole);
    EXPECT_EQ(log.lines().filter(QRegularExpression("^pass tracing ")).size(), 2);

    const auto [first, last] = changedRows(*text, *tracing);
    if (!c.traced) {
      EXPECT_EQ(first, -1);
      continue;
    }
    // The box spans y 40 to 130 (rows 140 to 320); the dots stand from y 60 to 102 points.
    EXPECT_GE(first, (200 - 104) * 2);
    EXPECT_LE(last, (200 - 58) * 2);
    std::set<int> greys;
    for (int y = 0; y < tracing->height(); ++y)
      for (int x = 0; x < tracing->width(); ++x) {
        const Rgba8 before = pixel(*text, x, y), after = pixel(*tracing, x, y);
        if (before == after) continue;
        ASSERT_GE(x, 60);  // from the box's left edge on
        ASSERT_TRUE(after.r <= before.r && after.g <= before.g && after.b <= before.b) << x << "," << y;
        greys.insert(after.r);
      }
    // Dots in the grey of replayed black, with antialiased edges between it and the page. The bands drew the
    // same replay aliased and the colour table took its grey a shade darker, so edges may meet it at 34.
    EXPECT_NEAR(*greys.begin(), 35, 1);
    EXPECT_GT(greys.size(), 8u);
    save(*tracing, "render-until-tracing");
    save(*whole, "render-whole");
  }
}

}  // namespace
}  // namespace raster::PageRasterizer
