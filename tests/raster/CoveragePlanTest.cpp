#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/CoverageCursor.h"
#include "raster/CoveragePlan.h"

namespace raster::PageRasterizer {
namespace {

TEST(CoveragePlanTest, BandsFitTheBudgetAndNeverExceedThePage) {
  struct Case {
    std::int64_t width, height;
    CoveragePlan plan;
  };
  const Case cases[] = {
      // 32,000-byte sample rows: 524 fit, 65 output rows a band, overlap on both sides.
      {1000, 1000, {32000, 524, 65, 776, 776 * 32000}},
      // A short page: the buffer never holds more sample rows than the page has.
      {1000, 50, {32000, 524, 65, 400, 400 * 32000}},
      // Rows too wide for 8 in the budget: one output row a band.
      {100000, 1000, {3200000, 5, 1, 264, 264 * 3200000LL}},
      {100000, 20, {3200000, 5, 1, 160, 160 * 3200000LL}},
      // Exactly 8 rows in the budget.
      {65536, 10, {2097152, 8, 1, 80, 80 * 2097152LL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(coveragePlan(c.width, c.height), c.plan);
  }
}

TEST(CoveragePlanTest, RefusesSizesThatAreNotMeaningful) {
  constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 16;
  EXPECT_FALSE(coveragePlan(0, 10));
  EXPECT_FALSE(coveragePlan(10, -1));
  EXPECT_FALSE(coveragePlan(huge, 10));
  EXPECT_FALSE(coveragePlan(10, std::numeric_limits<std::int64_t>::max() / 4));  // its sample rows overflow
}

TEST(CoveragePlanTest, PixelSidesRoundHalvesAwayAndRefuseNonsense) {
  struct Case {
    std::optional<std::int64_t> given;
    double points, dpi;
    std::optional<std::int64_t> expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {std::nullopt, 100.25, 144, 201},  // 200.5 rounds up
      {std::nullopt, 100, 72, 100},
      {std::nullopt, 0.2, 72, 1},        // never below one pixel
      {640, 100, 72, 640},               // a given size wins
      {0, 100, 72, std::nullopt},
      {-3, 100, 72, std::nullopt},
      {std::nullopt, inf, 72, std::nullopt},
      {std::nullopt, std::nan(""), 72, std::nullopt},
      {std::nullopt, 1e300, 1e10, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " pt at " << c.dpi);
    EXPECT_EQ(pixelExtent(c.given, c.points, c.dpi), c.expected);
  }
}

TEST(CoveragePlanTest, BandSampleRowsKeepTheirOverlapInsideThePage) {
  // H = 5 with 65-row bands: one band of sample rows 0 to 40, no overlap beyond the page.
  EXPECT_EQ(bandSampleRows(0, 5, 5), (BandSampleRows{0, 40, 0, 40}));
  // The second band of a tall page starts its buffer 128 sample rows above its own first row.
  EXPECT_EQ(bandSampleRows(65, 130, 1000), (BandSampleRows{520, 1040, 392, 1168}));
  EXPECT_EQ(bandSampleRows(975, 1000, 1000), (BandSampleRows{7800, 8000, 7672, 8000}));
}

TEST(CoveragePlanTest, EachStripIsDrawnByTheBandItStartsIn) {
  struct Case {
    std::int64_t firstRow, endRow, height;
    BandStripRows strips;
  };
  const Case cases[] = {
      {0, 5, 5, {0, 40}},              // one band, shorter than a strip
      {0, 55, 1684, {0, 512}},         // the seam strip is drawn in full by the band above it
      {55, 110, 1684, {512, 896}},     // and only its rows below the seam are left to the next
      {65, 130, 1000, {640, 1152}},
      {975, 1000, 1000, {7808, 8000}},  // the last strip ends with the page
      {3, 4, 1000, {128, 128}},        // no strip starts in a one-row band: it draws nothing
      {16, 17, 1000, {128, 256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << c.firstRow << " to " << c.endRow << " of " << c.height);
    EXPECT_EQ(bandStripRows(bandSampleRows(c.firstRow, c.endRow, c.height), c.height), c.strips);
  }
}

TEST(CoveragePlanTest, BandsDrawEverySampleRowOnceAndWithinTheirBuffers) {
  for (const std::int64_t height : {1, 5, 16, 17, 1000, 1684}) {
    for (const std::int64_t bandRows : {1, 7, 15, 16, 55, 65, 2000}) {
      SCOPED_TRACE(testing::Message() << height << " rows in bands of " << bandRows);
      std::int64_t next = 0;
      for (std::int64_t first = 0; first < height; first += bandRows) {
        const BandSampleRows rows = bandSampleRows(first, std::min(first + bandRows, height), height);
        const BandStripRows strips = bandStripRows(rows, height);
        if (strips.end <= strips.first) continue;
        EXPECT_EQ(strips.first, next);
        EXPECT_EQ(strips.first % kSupersampling, 0);
        EXPECT_EQ(strips.end % kSupersampling, 0);
        // The strips fit the band's buffer.
        EXPECT_LE(strips.end - strips.first, std::min(bandRows * kSupersampling + 2 * kBandOverlap,
                                                      height * kSupersampling));
        next = strips.end;
      }
      EXPECT_EQ(next, height * kSupersampling);
    }
  }
}

TEST(CoveragePlanTest, CursorHandsOutBandsInOrderUntilThePageOrAFailureEnds) {
  CoverageCursor small;
  const std::optional<BandClaim> only = small.claim(65, 5);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->firstRow, 0);
  EXPECT_EQ(only->endRow, 5);
  EXPECT_FALSE(small.claim(65, 5));
  EXPECT_EQ(small.bands(), 1);

  CoverageCursor tall;
  ASSERT_TRUE(tall.claim(65, 100));
  const std::optional<BandClaim> second = tall.claim(65, 100);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->firstRow, 65);
  EXPECT_EQ(second->endRow, 100);
  tall.fail();
  EXPECT_TRUE(tall.failed());
  EXPECT_FALSE(tall.claim(65, 1000));
  EXPECT_EQ(tall.bands(), 2);
}

TEST(CoveragePlanTest, SecondWorkerOnlyForLargePagesWithAWorkerPageAndMemory) {
  EXPECT_EQ(workerCount(799999, true, true), 1);
  EXPECT_EQ(workerCount(800000, true, true), 2);
  EXPECT_EQ(workerCount(800000, false, true), 1);
  EXPECT_EQ(workerCount(800000, true, false), 1);
}

TEST(CoveragePlanTest, SameRectIsStrictlyWithinHalfAPoint) {
  const gfx::Rect page{0, 0, 612, 792};
  EXPECT_TRUE(sameRect(page, {0.4, -0.4, 612.4, 791.6}));
  EXPECT_FALSE(sameRect(page, {0.5, 0, 612, 792}));
  EXPECT_FALSE(sameRect(page, {0, 0, 612, 792.5}));
  EXPECT_TRUE(sameRect(page, {612, 792, -612, -792}));  // the same rectangle written from the other corner
}

TEST(CoveragePlanTest, LargeGlyphSizeIsFortyPointsAtTwoPixelsPerPoint) {
  EXPECT_EQ(largeGlyphSize(2), 40);
  EXPECT_EQ(largeGlyphSize(2.0015), 40);
  EXPECT_EQ(largeGlyphSize(0), 40);
  EXPECT_EQ(largeGlyphSize(4), 20);
  EXPECT_EQ(largeGlyphSize(1), 80);
}

}  // namespace
}  // namespace raster::PageRasterizer
