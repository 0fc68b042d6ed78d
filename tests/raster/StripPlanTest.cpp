#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "raster/VisibleDeviceRaster.h"

namespace {

using FrameEdges = raster::FrameEdgeCoverage::Edges;
using gfx::Rect;
using raster::RasterScale::DeviceGrid;
using raster::VisibleDeviceRaster::pieces;
using raster::VisibleDeviceRaster::Piece;

// A grid of pixelWidth x pixelHeight at 2 pixels per point, origin at `origin`, built field by field (grids
// from deviceGrid stop at 29,999 pixels a side).
DeviceGrid gridOf(std::int64_t pixelWidth, std::int64_t pixelHeight, bool flipY, gfx::Point origin = {0, 0}) {
  DeviceGrid grid;
  grid.pixelWidth = pixelWidth;
  grid.pixelHeight = pixelHeight;
  grid.deviceRect = {origin.x, origin.y, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
  grid.pixelsPerPoint = 2;
  grid.renderBounds = {0, 0, pixelWidth / 2.0, pixelHeight / 2.0};
  grid.flipY = flipY;
  return grid;
}

std::vector<std::int64_t> rowsOf(const std::vector<Piece>& plan) {
  std::vector<std::int64_t> rows;
  for (const Piece& p : plan) rows.push_back(p.pixelHeight);
  return rows;
}

TEST(StripPlanTest, ARegion3000PixelsWideGetsStripsOf1792Rows) {
  const DeviceGrid grid = gridOf(3000, 10'000, true);
  const Rect page = grid.renderBounds;
  const std::vector<Piece> plan = pieces(grid, page, page.insetBy(24, 24));
  EXPECT_EQ(rowsOf(plan), (std::vector<std::int64_t>{1792, 1792, 1792, 1792, 1792, 1024}));
  ASSERT_EQ(plan.size(), 6u);
  const Piece& first = plan.front();
  EXPECT_EQ(first.tileX, 0);
  EXPECT_EQ(first.tileY, 0);
  EXPECT_EQ(first.pixelWidth, 3000);
  EXPECT_EQ(first.deviceRect, (Rect{0, 0, 3000, 1792}));
  // The first device row is the page's top when the transform flips y.
  EXPECT_EQ(first.renderBounds, (Rect{0, 5000 - 896, 1500, 896}));
  EXPECT_EQ(first.edges, FrameEdges::top() | FrameEdges::left() | FrameEdges::right());
  EXPECT_EQ(plan[1].edges.rawValue, 12);  // both sides, neither the top nor the bottom
  EXPECT_EQ(plan.back().tileY, 5 * 1792);
  EXPECT_EQ(plan.back().deviceRect.maxY(), 9984);  // the lattice cell holding the visible part, not the page
  EXPECT_EQ(plan.back().edges.rawValue, 12);
}

TEST(StripPlanTest, ARegion30000PixelsWideStillGetsStripsOf256Rows) {
  const DeviceGrid grid = gridOf(30'000, 2000, false, {7, -3});
  const Rect page = grid.renderBounds;
  const std::vector<Piece> plan = pieces(grid, page, page);  // a page this large must stay clear of its edges
  EXPECT_TRUE(plan.empty());
  const std::vector<Piece> inner = pieces(grid, page, page.insetBy(24, 24));
  EXPECT_EQ(rowsOf(inner), (std::vector<std::int64_t>{256, 256, 256, 256, 256, 256, 256, 208}));
  ASSERT_FALSE(inner.empty());
  // The visible part ends 48 pixels short of the right side, on a lattice line: 117 cells across.
  EXPECT_EQ(inner.front().deviceRect, (Rect{7, -3, 29'952, 256}));
  EXPECT_GT(inner.front().pixelWidth * inner.front().pixelHeight, 6'000'000);
  // Without the flip, the grid's first device row is the page's bottom.
  EXPECT_EQ(inner.front().edges, FrameEdges::bottom() | FrameEdges::left());
  EXPECT_EQ(inner.back().edges, FrameEdges::top() | FrameEdges::left());
}

TEST(StripPlanTest, VisiblePartsNearAnEdgeOrTooSmallGiveNoPieces) {
  const DeviceGrid grid = gridOf(1224, 1584, true);
  const Rect page{0, 0, 612, 792};
  struct Case {
    const char* what;
    Rect visible;
    bool planned;
  };
  const Case cases[] = {
      {"well inside", {100, 100, 300, 300}, true},
      {"24 points from every edge", {24, 24, 564, 744}, true},
      {"23 points from the left", {23, 100, 300, 300}, false},
      {"23 points from the right", {100, 100, 489, 300}, false},
      {"23 points from the bottom", {100, 23, 300, 300}, false},
      {"23 points from the top", {100, 100, 300, 669}, false},
      {"the whole page", page, false},
      {"outside the page", {700, 100, 50, 50}, false},
      {"touching the page only", {612, 100, 50, 50}, false},
      {"one point wide", {100, 100, 1, 300}, false},
      {"one point high", {100, 100, 300, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(!pieces(grid, page, c.visible).empty(), c.planned) << c.what;

  // A page too small for the margin is planned up to its edges.
  const DeviceGrid small = gridOf(98, 98, true);
  const std::vector<Piece> plan = pieces(small, {0, 0, 49, 49}, {0, 0, 49, 49});
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].deviceRect, (Rect{0, 0, 98, 98}));
  EXPECT_EQ(plan[0].edges, FrameEdges::all());
}

TEST(StripPlanTest, GridsWithoutAreaGiveNoPieces) {
  DeviceGrid grid = gridOf(1224, 1584, true);
  grid.renderBounds.width = 0;
  EXPECT_TRUE(pieces(grid, {0, 0, 612, 792}, {100, 100, 300, 300}).empty());
  grid = gridOf(1224, 1584, true);
  grid.renderBounds.x = NAN;
  EXPECT_TRUE(pieces(grid, {0, 0, 612, 792}, {100, 100, 300, 300}).empty());
  grid = gridOf(1224, 1584, true);
  grid.pixelHeight = 0;
  EXPECT_TRUE(pieces(grid, {0, 0, 612, 792}, {100, 100, 300, 300}).empty());
}

// Over random grids and visible rectangles: the strips are full-width, contiguous and so disjoint, on the
// lattice, each within the pixel budget unless it is a single lattice step, and together they cover the
// visible part of the page.
TEST(StripPlanTest, RandomPlansCoverTheVisiblePartWithDisjointStripsWithinBudget) {
  std::mt19937 random(1216);
  std::uniform_real_distribution<double> unit(0, 1);
  int plans = 0;
  for (int i = 0; i < 3000; ++i) {
    const Rect page{unit(random) * 200 - 100, unit(random) * 200 - 100, 60 + unit(random) * 3000,
                    60 + unit(random) * 3000};
    const double scale = 0.1 + unit(random) * 9;
    const bool flip = unit(random) < 0.5;
    const gfx::Affine t{scale, 0, 0, flip ? -scale : scale, unit(random) * 400 - 200, unit(random) * 40000};
    const std::optional<DeviceGrid> grid = raster::RasterScale::deviceGrid(page, t);
    if (!grid) continue;
    const Rect inset = page.insetBy(24, 24);
    const double x0 = inset.x + unit(random) * inset.width, x1 = inset.x + unit(random) * inset.width;
    const double y0 = inset.y + unit(random) * inset.height, y1 = inset.y + unit(random) * inset.height;
    const Rect visible = Rect::fromEdges(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const std::vector<Piece> plan = pieces(*grid, page, visible);
    if (!(visible.width > 1 && visible.height > 1)) {
      EXPECT_TRUE(plan.empty());
      continue;
    }
    ASSERT_FALSE(plan.empty()) << "page " << i;
    ++plans;

    const Rect device = grid->deviceRect;
    double covered = plan.front().deviceRect.minY();
    Rect pageCovered = plan.front().renderBounds;
    for (const Piece& p : plan) {
      EXPECT_EQ(p.deviceRect.minX(), plan.front().deviceRect.minX());
      EXPECT_EQ(p.pixelWidth, plan.front().pixelWidth);
      EXPECT_EQ(p.deviceRect.width, static_cast<double>(p.pixelWidth));
      EXPECT_EQ(p.deviceRect.height, static_cast<double>(p.pixelHeight));
      EXPECT_EQ(p.deviceRect.minY(), covered) << "strips must follow each other without gap or overlap";
      covered = p.deviceRect.maxY();
      EXPECT_TRUE(p.pixelHeight <= 256 || p.pixelWidth * p.pixelHeight <= 6'000'000)
          << p.pixelWidth << " x " << p.pixelHeight;
      EXPECT_EQ(p.tileX, static_cast<std::int64_t>(p.deviceRect.minX() - device.minX()));
      EXPECT_EQ(p.tileY, static_cast<std::int64_t>(p.deviceRect.minY() - device.minY()));
      EXPECT_TRUE(device.contains(p.deviceRect));
      pageCovered = pageCovered.united(p.renderBounds);
    }
    EXPECT_EQ(std::fmod(plan.front().tileX, 256.0), 0);
    EXPECT_EQ(std::fmod(plan.front().tileY, 256.0), 0);
    const double slack = 1e-6 * (1 + std::abs(visible.maxX()) + std::abs(visible.maxY()));
    EXPECT_LE(pageCovered.minX(), visible.minX() + slack);
    EXPECT_GE(pageCovered.maxX(), visible.maxX() - slack);
    EXPECT_LE(pageCovered.minY(), visible.minY() + slack);
    EXPECT_GE(pageCovered.maxY(), visible.maxY() - slack);
  }
  EXPECT_GT(plans, 500);
}

}  // namespace
