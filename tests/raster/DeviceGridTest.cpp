/*
 * Checks the arithmetic that places a page on whole device pixels, with page rectangles and
 * transforms as plain numbers, so no painter or image is needed. Fixed cases pin the exact pixel
 * counts, phases and rectangles of a grid, then both sides of the limits past which no grid is
 * given. A grid's device rectangle is then mapped back to page points, first for known numbers and
 * then for random pages. The last test covers the separate conversion of pixel lengths between
 * scales.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "raster/RasterScale.h"
#include "raster/ScaledPixelCount.h"

namespace {

using gfx::Affine;
using gfx::Rect;
using raster::RasterScale::deviceGrid;
using raster::RasterScale::DeviceGrid;

const Rect letter{0, 0, 612, 792};

TEST(DeviceGridTest, WholePixelOrigin) {
  const std::optional<DeviceGrid> grid = deviceGrid(letter, {2, 0, 0, 2, 100, 50});
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->pixelWidth, 1224);
  EXPECT_EQ(grid->pixelHeight, 1584);
  EXPECT_EQ(grid->phaseX, 0);
  EXPECT_EQ(grid->phaseY, 0);
  EXPECT_EQ(grid->deviceRect, (Rect{100, 50, 1224, 1584}));
  EXPECT_EQ(grid->renderBounds, (Rect{0, 0, 612, 792}));
  EXPECT_FALSE(grid->flipY);
  EXPECT_EQ(grid->pixelsPerPoint, 2);
}

TEST(DeviceGridTest, FractionalOriginAddsAPixelEachWay) {
  // The page covers 100.25 to 1324.25 across and, flipped, 116.5 to 1700.5 down. Rounding outwards
  // gives 100 to 1325 and 116 to 1701, hence one pixel more than 1224 and 1584.
  const std::optional<DeviceGrid> grid = deviceGrid(letter, {2, 0, 0, -2, 100.25, 1700.5});
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->pixelWidth, 1225);
  EXPECT_EQ(grid->pixelHeight, 1585);
  EXPECT_EQ(grid->phaseX, 250);
  EXPECT_EQ(grid->phaseY, 500);
  EXPECT_EQ(grid->deviceRect, (Rect{100, 116, 1225, 1585}));
  // The rounded-out rectangle in points: the left edge moves by 0.25 / 2 and the bottom by 0.5 /
  // 2. All these values are exact in binary, so plain equality holds.
  EXPECT_EQ(grid->renderBounds, (Rect{-0.125, -0.25, 612.5, 792.5}));
  EXPECT_TRUE(grid->flipY);
  EXPECT_EQ(grid->pixelsPerPoint, 2);
}

TEST(DeviceGridTest, RefusesWhatCannotLandOnWholePixels) {
  const double nan = std::nan(""), inf = INFINITY;
  struct Case {
    const char* what;
    Rect page;
    Affine transform;
  };
  // The limits are exclusive, so a value exactly at one is refused. In the case with a fraction
  // the page spans 0.5 to 29,999.5, which touches 30,000 pixels: the limit applies after rounding
  // outwards, not to the page's own length.
  const Case cases[] = {
      {"|b| at the tolerance", letter, {2, 0.001, 0, 2, 0, 0}},
      {"|c| at the tolerance", letter, {2, 0, -0.001, 2, 0, 0}},
      {"scales 0.15 % apart", letter, {2, 0, 0, 2.003, 0, 0}},
      {"x scale at the minimum", letter, {0.05, 0, 0, 0.05, 0, 0}},
      {"x scale negative", letter, {-2, 0, 0, 2, 0, 0}},
      {"y scale too small", letter, {0.06, 0, 0, 0.04, 0, 0}},
      {"page 1 point wide", {0, 0, 1, 792}, {2, 0, 0, 2, 0, 0}},
      {"page 1 point high", {0, 0, 612, 1}, {2, 0, 0, 2, 0, 0}},
      {"30,000 pixels across", {0, 0, 15'000, 100}, {2, 0, 0, 2, 0, 0}},
      {"30,000 pixels down", {0, 0, 100, 15'000}, {2, 0, 0, -2, 0, 0}},
      {"29,999 pixels plus a fraction", {0, 0, 14'999.5, 100}, {2, 0, 0, 2, 0.5, 0}},
      {"offset not a number", letter, {2, 0, 0, 2, nan, 0}},
      {"infinite offset", letter, {2, 0, 0, 2, 0, inf}},
      {"infinite scale", letter, {inf, 0, 0, inf, 0, 0}},
      {"page not a number", {nan, 0, 612, 792}, {2, 0, 0, 2, 0, 0}},
      {"offset beyond 64 bits", letter, {2, 0, 0, 2, 1e300, 0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(deviceGrid(c.page, c.transform).has_value()) << c.what;
}

TEST(DeviceGridTest, AcceptsTheLimitsThemselves) {
  struct Case {
    const char* what;
    Rect page;
    Affine transform;
    std::int64_t width, height;
  };
  // Partly covered pixels count whole: 792 x 2.0018 = 1585.4 gives 1586, and 100 x 0.051 = 5.1
  // gives 6. A rectangle of negative size stands for the same area as its positive form.
  const Case cases[] = {
      {"29,999 pixels each way", {0, 0, 14'999.5, 14'999.5}, {2, 0, 0, 2, 0, 0}, 29'999, 29'999},
      {"|b| and |c| just inside", letter, {2, 0.00099, -0.00099, 2, 0, 0}, 1224, 1584},
      {"scales 0.09 % apart", letter, {2, 0, 0, -2.0018, 0, 0}, 1224, 1586},
      {"smallest scale", {0, 0, 100, 100}, {0.051, 0, 0, 0.051, 0, 0}, 6, 6},
      {"negative page corner", {-50, -50, 100, 100}, {1, 0, 0, 1, 0, 0}, 100, 100},
      {"given with negative size", {612, 792, -612, -792}, {2, 0, 0, 2, 100, 50}, 1224, 1584},
  };
  for (const Case& c : cases) {
    const std::optional<DeviceGrid> grid = deviceGrid(c.page, c.transform);
    ASSERT_TRUE(grid.has_value()) << c.what;
    EXPECT_EQ(grid->pixelWidth, c.width) << c.what;
    EXPECT_EQ(grid->pixelHeight, c.height) << c.what;
  }
}

TEST(DeviceGridTest, PhaseIsTheOriginFractionInThousandths) {
  struct Case {
    double fraction;
    std::int64_t phase;
  };
  // Rounded to the nearest thousandth, and 1000 wraps to 0: 0.9996 has phase 0, yet its device
  // rectangle still starts at 10, not 11.
  const Case cases[] = {{0.9996, 0}, {0.0004, 0}, {0.0006, 1}, {0.5, 500}, {0.9994, 999}, {0.25, 250}};
  for (const Case& c : cases) {
    const std::optional<DeviceGrid> grid = deviceGrid(letter, {1, 0, 0, 1, 10 + c.fraction, 20 + c.fraction});
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->phaseX, c.phase) << c.fraction;
    EXPECT_EQ(grid->phaseY, c.phase) << c.fraction;
    EXPECT_EQ(grid->deviceRect.x, 10);
  }
}

TEST(DeviceGridTest, RenderBoundsOfDeviceRectangles) {
  // Dereferenced unchecked, as the first two tests already require a grid for these same
  // transforms.
  const DeviceGrid flipped = *deviceGrid(letter, {2, 0, 0, -2, 100.25, 1700.5});
  // The grid's own device rectangle gives back its render bounds; the first device row is the page's top.
  EXPECT_EQ(raster::RasterScale::renderBounds(flipped, flipped.deviceRect), flipped.renderBounds);
  // One device row at 2 pixels per point is half a point high. Row 116 starts at (1700.5 - 116) /
  // 2 = 792.25, the upper edge of the render bounds.
  const Rect topRow = raster::RasterScale::renderBounds(flipped, {100, 116, 1225, 1});
  EXPECT_DOUBLE_EQ(topRow.maxY(), flipped.renderBounds.maxY());
  EXPECT_DOUBLE_EQ(topRow.height, 0.5);

  const DeviceGrid upright = *deviceGrid(letter, {2, 0, 0, 2, 100, 50});
  EXPECT_EQ(raster::RasterScale::renderBounds(upright, {100, 50, 2, 4}), (Rect{0, 0, 1, 2}));
  // A negative size reaches back from the corner: x 1322 to 1324 and y 1630 to 1634, so (1322 -
  // 100) / 2 = 611 and (1630 - 50) / 2 = 790.
  EXPECT_EQ(raster::RasterScale::renderBounds(upright, {1324, 1634, -2, -4}), (Rect{611, 790, 1, 2}));
}

// Over random pages and transforms: the grid holds the page, its render bounds hold the page within a pixel,
// and mapping its own device rectangle back gives its render bounds.
TEST(DeviceGridTest, RandomGridsMapTheirOwnDeviceRectangleBack) {
  std::mt19937 random(20261216);
  std::uniform_real_distribution<double> size(2, 2000), offset(-3000, 3000), scale(0.06, 6);
  int grids = 0;
  for (int i = 0; i < 5000; ++i) {
    const Rect page{offset(random) / 10, offset(random) / 10, size(random), size(random)};
    const double s = scale(random);
    const Affine t{s, 0, 0, random() % 2 ? s : -s, offset(random), offset(random)};
    const std::optional<DeviceGrid> grid = deviceGrid(page, t);
    if (!grid) continue;
    ++grids;
    const Rect back = raster::RasterScale::renderBounds(*grid, grid->deviceRect);
    // Grows with the coordinates, since the rounding error of the way there and back does too.
    const double tolerance = 1e-9 * (1 + std::abs(back.x) + std::abs(back.y) + back.width + back.height);
    EXPECT_NEAR(back.x, grid->renderBounds.x, tolerance);
    EXPECT_NEAR(back.y, grid->renderBounds.y, tolerance);
    EXPECT_NEAR(back.width, grid->renderBounds.width, tolerance);
    EXPECT_NEAR(back.height, grid->renderBounds.height, tolerance);
    // One device pixel in points, the bound on what rounding outwards may add at an edge.
    const double pixel = 1 / s + 1e-9;
    EXPECT_LE(grid->renderBounds.minX(), page.minX() + 1e-9);
    EXPECT_GE(grid->renderBounds.maxX(), page.maxX() - 1e-9);
    EXPECT_LE(grid->renderBounds.minY(), page.minY() + 1e-9);
    EXPECT_GE(grid->renderBounds.maxY(), page.maxY() - 1e-9);
    EXPECT_LT(page.minX() - grid->renderBounds.minX(), pixel);
    EXPECT_LT(grid->renderBounds.maxY() - page.maxY(), pixel);
    EXPECT_EQ(grid->deviceRect.x, std::floor(grid->deviceRect.x));
    EXPECT_EQ(grid->deviceRect.y, std::floor(grid->deviceRect.y));
  }
  // Refused pages are skipped above, so without this count the test could pass having checked
  // nothing.
  EXPECT_GT(grids, 1000);
}

TEST(ScaledPixelCountTest, LengthsAtTwoPixelsPerPointConverted) {
  struct Case {
    std::int64_t length;
    double scale;
    std::int64_t pixels;
  };
  // The expected count is length x scale / 2, with halves going up: 5 at 3.0 is 7.5 and gives 8.
  // At 2.0 even a zero length comes back as it is, while at 4.0 it becomes 1, the least count also
  // given for a scale that is not a number or far too large.
  const Case cases[] = {
      {80, 2.0, 80},   {80, 2.001, 80}, {80, 2.002, 80}, {80, 1.0, 40}, {1, 0.5, 1},
      {5, 3.0, 8},     {3, 1.0, 2},     {0, 2.0, 0},     {0, 4.0, 1},   {20, 1.5, 15},
      {80, NAN, 1},    {80, 1e300, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raster::scaledPixelCount(c.length, c.scale), c.pixels) << c.length << " at " << c.scale;
}

}  // namespace
