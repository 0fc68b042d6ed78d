// The page drawn without the restamped glyphs: which stamps find their drawn glyph, and where the page stays
// white for the paint.
#include <gtest/gtest.h>

#include "platform/pdf/Reader.h"
#include "raster/ContentText.h"
#include "raster/CoverageFixtures.h"
#include "raster/RasterFixtures.h"
#include "raster/TextInterpreter.h"
#include "raster/UnhintedPaint.h"
#include "raster/UnhintedFixture.h"
#include "raster/UnhintedReference.h"

namespace raster::UnhintedCoverage {
namespace {

constexpr int kWidth = 600, kHeight = 400;

struct Fixture {
  RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::unhintedFixturePdf());
  PageRasterizer::BandPage page = *PageRasterizer::recordBandPage(*snapshot.document->pdf, 1);
  std::vector<Stamp> stamps() const {
    TextRender render;
    render.rect = snapshot.bounds;
    render.scaleX = render.scaleY = render.scale = 2;
    return UnhintedCoverage::stamps(contentText(*snapshot.document->pdf, 0).view(),
                                    pageFaces(*snapshot.document->pdf, 0), render);
  }
};

bool paintableAt(const PaintableArea& area, double x, double y) {
  return area.at(static_cast<std::int64_t>(x * 2), static_cast<std::int64_t>((200 - y) * 2));
}

TEST(UnhintedReference, LeavesOutTheStampedGlyphsOnly) {
  const Fixture fixture;
  std::vector<Stamp> stamps = fixture.stamps();
  ASSERT_EQ(stamps.size(), std::size_t(rastertest::kUnhintedFixtureStamps));
  const auto area = paintableArea(fixture.page, fixture.snapshot.bounds, kWidth, kHeight, stamps);
  ASSERT_TRUE(area);
  ASSERT_EQ(area->width(), kWidth);
  ASSERT_EQ(area->height(), kHeight);
  EXPECT_EQ(stamps.size(), std::size_t(rastertest::kUnhintedFixtureStamps));
  struct Case {
    const char* label;
    double x, y;
    bool paintable;
  };
  const Case cases[] = {
      {"inside a stamped square", 34, 173, true},     {"empty paper", 250, 20, true},
      {"underline", 50, 168.8, false},                {"rule", 60, 138.75, false},
      {"grey box", 200, 150, false},                  {"stamped glyph on the grey box", 164, 143, false},
      {"black box", 200, 90, false},                  {"curly quote", 40.8, 66, false},
      {"en dash", 52, 63, false},                     {"text of a font without a face", 45.5, 33, false},
  };
  for (const Case& c : cases) EXPECT_EQ(paintableAt(*area, c.x, c.y), c.paintable) << c.label;
}

TEST(UnhintedReference, DropsStampsWithoutTheirDrawnGlyph) {
  const Fixture fixture;
  const std::vector<Stamp> all = fixture.stamps();
  struct Case {
    const char* label;
    double dx;  // points
    text::GlyphId glyph;
    bool kept;
  };
  const Case cases[] = {
      {"as made", 0, 0, true},
      {"origin 1/25 pixel off", 0.02, 0, true},
      {"origin 1/10 pixel off", 0.05, 0, false},
      {"another glyph", 0, 2, false},
  };
  for (const Case& c : cases) {
    std::vector<Stamp> stamps = {all[0]};  // the underlined line's first A
    stamps[0].origin.x += c.dx;
    if (c.glyph) stamps[0].glyph = c.glyph;
    const auto area = paintableArea(fixture.page, fixture.snapshot.bounds, kWidth, kHeight, stamps);
    ASSERT_TRUE(area) << c.label;
    EXPECT_EQ(stamps.size(), c.kept ? 1u : 0u) << c.label;
    // The glyph is left out of the reference only when its stamp matched.
    EXPECT_EQ(paintableAt(*area, 34, 173), c.kept) << c.label;
  }
}

// Told how far the paint reaches, the reference leaves out the bands of rows no stamp reaches: the far paper
// there stays unpaintable, yet the same stamps are kept and a paint over a grey page comes out the same to the
// byte (every pixel a stamp's box holds, touched or levelled, reads the area).
TEST(UnhintedReference, BandsNoStampReachesChangeNoPaintedByte) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::textPagePdf(1600));  // lines over the top third
  const PageRasterizer::BandPage page = *PageRasterizer::recordBandPage(*snapshot.document->pdf, 1);
  constexpr double kScale = 2;
  const auto width = static_cast<std::int64_t>(snapshot.bounds.width * kScale);
  const auto height = static_cast<std::int64_t>(snapshot.bounds.height * kScale);
  TextRender render;
  render.rect = snapshot.bounds;
  render.scaleX = render.scaleY = render.scale = kScale;
  const std::vector<Stamp> made = stamps(contentText(*snapshot.document->pdf, 0).view(),
                                         pageFaces(*snapshot.document->pdf, 0), render);
  ASSERT_GT(made.size(), 1000u);
  std::vector<Stamp> everyBand = made, reachedBands = made;
  const auto all = paintableArea(page, snapshot.bounds, width, height, everyBand);
  const auto reached = paintableArea(page, snapshot.bounds, width, height, reachedBands, boxGrowth(kScale));
  ASSERT_TRUE(all && reached);
  ASSERT_EQ(everyBand.size(), reachedBands.size());
  for (std::size_t i = 0; i < everyBand.size(); ++i) {
    EXPECT_EQ(everyBand[i].glyph, reachedBands[i].glyph) << i;
    EXPECT_EQ(everyBand[i].origin.x, reachedBands[i].origin.x) << i;
    EXPECT_EQ(everyBand[i].origin.y, reachedBands[i].origin.y) << i;
  }
  EXPECT_TRUE(all->at(width / 2, height - 100));
  EXPECT_FALSE(reached->at(width / 2, height - 100));

  const RasterImage grey = rastertest::makeRaster(static_cast<int>(width), static_cast<int>(height), [](int, int) {
    return rastertest::Rgba8{128, 128, 128, 255};
  });
  PaintInputs inputs;
  inputs.fullFrame = true;
  inputs.rect = inputs.bounds = snapshot.bounds;
  inputs.scaleX = inputs.scaleY = inputs.scale = kScale;
  inputs.paintable = &*all;
  const std::optional<RasterImage> fromAll = paint(everyBand, grey, inputs);
  inputs.paintable = &*reached;
  const std::optional<RasterImage> fromReached = paint(reachedBands, grey, inputs);
  ASSERT_TRUE(fromAll && fromReached);
  EXPECT_FALSE(std::equal(fromAll->bytes().begin(), fromAll->bytes().end(), grey.bytes().begin()));
  EXPECT_TRUE(std::equal(fromAll->bytes().begin(), fromAll->bytes().end(), fromReached->bytes().begin()));
}

// Runs of white pixels are set a word at a time: a run across two words of bits sets exactly its pixels.
TEST(UnhintedReference, PaintableRunsSetExactlyTheirPixels) {
  for (const int count : {1, 7, 8, 63, 64}) {
    for (std::int64_t start = 0; start < 130; ++start) {
      PaintableArea runs(67, 5), single(67, 5);
      runs.setRun(start, count);
      for (int k = 0; k < count; ++k) single.set(start + k);
      for (std::int64_t i = 0; i < 67 * 5; ++i)
        ASSERT_EQ(runs.at(i), single.at(i)) << "run of " << count << " from " << start << ", pixel " << i;
      ASSERT_EQ(runs.at(start + count - 1), true);
      ASSERT_EQ(runs.at(start + count), false);
    }
  }
}

}  // namespace
}  // namespace raster::UnhintedCoverage
