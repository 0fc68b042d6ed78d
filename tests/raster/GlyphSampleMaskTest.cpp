// Sample masks: their size limits and layout, the hulls and edges of an outline, the lookup's rule, and on
// random outlines every decided sample against the exact test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/gfx/RandomOutlines.h"
#include "raster/GlyphSampleMask.h"

namespace raster::UnhintedCoverage {
namespace {

gfx::Path squarePath(double x0, double y0, double x1, double y1) { return gfx::Path::rect(gfx::Rect::fromEdges(x0, y0, x1, y1)); }

std::unique_ptr<GlyphSampleMask> maskOf(const gfx::Path& path, const PixelBox& box, const SampleGrid& grid) {
  return makeSampleMask(path, gfx::PathCrossings(path), box, grid);
}

TEST(GlyphSampleMask, SizeLimitsAndRowLayout) {
  const gfx::Path path = squarePath(1, 1, 5, 5);
  const SampleGrid grid{{0, 0, 3000, 3000}, 1, 1};
  struct Case {
    const char* label;
    PixelBox box;
    SampleGrid grid;
    bool made;
    std::int64_t rowBytes;
  };
  const Case cases[] = {
      {"2048 x 10", {0, 0, 2048, 10}, grid, true, 8192},
      {"2049 x 10", {0, 0, 2049, 10}, grid, false, 0},
      {"10 x 2049", {0, 0, 10, 2049}, grid, false, 0},
      {"13 wide: 52 samples in 64 bytes", {0, 0, 13, 3}, grid, true, 64},
      {"16 wide: no padding", {0, 0, 16, 3}, grid, true, 64},
      {"scale 0", {0, 0, 13, 3}, {{0, 0, 100, 100}, 0, 1}, false, 0},
      {"negative scale", {0, 0, 13, 3}, {{0, 0, 100, 100}, 1, -2}, false, 0},
  };
  for (const Case& c : cases) {
    const auto mask = maskOf(path, c.box, c.grid);
    ASSERT_EQ(mask != nullptr, c.made) << c.label;
    if (!mask) continue;
    EXPECT_EQ(mask->width, 4 * c.box.w) << c.label;
    EXPECT_EQ(mask->height, 4 * c.box.h) << c.label;
    EXPECT_EQ(mask->rowBytes, c.rowBytes) << c.label;
    EXPECT_EQ(mask->count, c.rowBytes * 4 * c.box.h) << c.label;
    // Padding bytes stay clear.
    for (std::int64_t r = 0; r < mask->height; ++r)
      for (std::int64_t b = mask->width; b < mask->rowBytes; ++b) ASSERT_EQ(mask->pixels[r * mask->rowBytes + b], 0);
  }
}

std::vector<std::pair<gfx::Point, gfx::Point>> edgesOf(const CurveHulls& hulls) {
  std::vector<std::pair<gfx::Point, gfx::Point>> edges;
  const auto& e = hulls.edges.elements();
  for (std::size_t k = 0; k + 1 < e.size(); k += 2) {
    EXPECT_EQ(e[k].verb, gfx::Path::Verb::move);
    EXPECT_EQ(e[k + 1].verb, gfx::Path::Verb::line);
    edges.emplace_back(e[k].points[0], e[k + 1].points[0]);
  }
  return edges;
}

TEST(GlyphSampleMask, HullsAndEdgesOfOutlines) {
  using Edges = std::vector<std::pair<gfx::Point, gfx::Point>>;
  {  // straight edges only: no hulls, one segment per edge including the closing one
    const CurveHulls hulls = curveHulls(squarePath(0, 0, 2, 1));
    EXPECT_TRUE(hulls.hulls.empty());
    EXPECT_EQ(edgesOf(hulls), (Edges{{{0, 0}, {2, 0}}, {{2, 0}, {2, 1}}, {{2, 1}, {0, 1}}, {{0, 1}, {0, 0}}}));
  }
  {  // a quadratic whose control point lies on its chord, and one whose control point is its start
    gfx::Path path;
    path.moveTo({0, 0});
    path.quadTo({5, 0}, {10, 0});
    path.quadTo({10, 0}, {10, 4});
    const CurveHulls hulls = curveHulls(path);
    ASSERT_EQ(hulls.hulls.size(), 2u);
    EXPECT_EQ(hulls.hulls[0], (HullTriangle{gfx::Point{0, 0}, {5, 0}, {10, 0}}));
    EXPECT_EQ(edgesOf(hulls), (Edges{{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}, {{10, 0}, {0, 0}},  // degenerate triangle
                                     {{10, 0}, {10, 4}}, {{10, 4}, {10, 0}},                // coinciding points: no edge
                                     {{10, 4}, {0, 0}}}));                                  // the open subpath's closing edge
  }
  {  // a cubic: four triangles; an unclosed subpath closed when the next one begins
    gfx::Path path;
    path.moveTo({0, 0});
    path.curveTo({1, 2}, {3, 2}, {4, 0});
    path.moveTo({10, 10});
    path.lineTo({11, 10});
    path.close();
    const CurveHulls hulls = curveHulls(path);
    ASSERT_EQ(hulls.hulls.size(), 4u);
    EXPECT_EQ(hulls.hulls[3], (HullTriangle{gfx::Point{1, 2}, {3, 2}, {4, 0}}));
    const Edges edges = edgesOf(hulls);
    ASSERT_EQ(edges.size(), 12u + 1 + 2);
    EXPECT_EQ(edges[12], (std::pair{gfx::Point{4, 0}, gfx::Point{0, 0}}));
    EXPECT_EQ(edges[14], (std::pair{gfx::Point{11, 10}, gfx::Point{10, 10}}));
  }
}

TEST(GlyphSampleMask, LookupDecidesOnlyClearOfDangerAndBorders) {
  // A 10 x 10 point square at 1 pixel per point in a box of 16 x 16 pixels from (0, 0): 64 x 64 samples.
  const SampleGrid grid{{0, 0, 100, 100}, 1, 1};
  const gfx::Path path = squarePath(3, 83, 13, 93);  // pixels 3 ... 12 across, rows 7 ... 16 from the top
  const auto mask = maskOf(path, {0, 0, 16, 20}, grid);
  ASSERT_TRUE(mask);
  using A = GlyphSampleMask::Answer;
  struct Case {
    const char* label;
    std::int64_t c, r;
    A answer;
  };
  const Case cases[] = {
      {"first column", 0, 40, A::undecided},        {"first row", 20, 0, A::undecided},
      {"last column", 63, 40, A::undecided},        {"last row", 20, 79, A::undecided},
      {"deep inside", 32, 48, A::inside},           {"far outside", 60, 10, A::outside},
      {"on the left edge's band", 12, 48, A::undecided}, {"2 samples in from the left edge", 14, 48, A::undecided},
      {"6 samples in from the left edge", 18, 48, A::inside},
  };
  for (const Case& c : cases) EXPECT_EQ(mask->lookup(c.c, c.r), c.answer) << c.label;
  // Straight edges make no hulls: danger is only the band, about five samples wide.
  int bandWidth = 0;
  for (std::int64_t c = 0; c < mask->width; ++c) bandWidth += mask->danger[48 * mask->rowBytes + c] != 0;
  EXPECT_GE(bandWidth, 2 * 5);
  EXPECT_LE(bandWidth, 2 * 6);
}

TEST(GlyphSampleMask, ASampleAmongNineCoveredSafeSamplesIsDecidedInside) {
  const SampleGrid grid{{0, 0, 100, 100}, 2, 2};
  const auto mask = maskOf(squarePath(0, 0, 1, 1), {0, 0, 4, 4}, grid);
  ASSERT_TRUE(mask);
  std::memset(mask->danger, 0, static_cast<std::size_t>(mask->count));
  for (std::int64_t r = 4; r <= 6; ++r)
    for (std::int64_t c = 7; c <= 9; ++c) mask->pixels[r * mask->rowBytes + c] = 1;
  EXPECT_EQ(mask->lookup(8, 5), GlyphSampleMask::Answer::inside);
  mask->pixels[4 * mask->rowBytes + 7] = 0;  // one neighbour disagrees
  EXPECT_EQ(mask->lookup(8, 5), GlyphSampleMask::Answer::undecided);
  mask->pixels[4 * mask->rowBytes + 7] = 1;
  mask->danger[6 * mask->rowBytes + 9] = 1;  // one neighbour in danger
  EXPECT_EQ(mask->lookup(8, 5), GlyphSampleMask::Answer::undecided);
}

// Random outlines under random grids: every sample the mask decides agrees with the exact test at that very
// point, the whole-mask decisions agree with the lookup, and the mask decides many samples.
TEST(GlyphSampleMask, DecidedSamplesEqualTheExactTestOnRandomOutlines) {
  std::mt19937 random(117);
  std::uniform_real_distribution<double> scale(0.3, 4), offset(-30, 30);
  std::int64_t decided = 0, samples = 0;
  for (int outline = 0; outline < 60; ++outline) {
    const gfx::Path path = gfxtest::randomOutline(random);
    const SampleGrid grid{{offset(random), offset(random), 200, 200}, scale(random), scale(random)};
    const gfx::Rect b = *path.controlBounds();
    const auto x0 = static_cast<std::int64_t>(std::floor((b.minX() - grid.left) * grid.scaleX)) - 2;
    const auto y0 = static_cast<std::int64_t>(std::floor((grid.top - b.maxY()) * grid.scaleY)) - 2;
    const PixelBox box{x0, y0, static_cast<std::int64_t>(b.width * grid.scaleX) + 4,
                       static_cast<std::int64_t>(b.height * grid.scaleY) + 4};
    const gfx::PathCrossings crossings(path);
    const auto mask = makeSampleMask(path, crossings, box, grid);
    ASSERT_TRUE(mask);
    for (std::int64_t r = 0; r < mask->height; ++r) {
      const double y = grid.y(box.y0 + r / 4, int(r % 4));
      const gfx::RowCrossings row = crossings.row(y);
      gfx::RowCrossings::Scan scan(row);
      for (std::int64_t c = 0; c < mask->width; ++c) {
        ++samples;
        const GlyphSampleMask::Answer answer = mask->lookup(c, r);
        const std::uint8_t decision = mask->decisions(r)[c];
        ASSERT_EQ(decision, answer == GlyphSampleMask::Answer::inside    ? GlyphSampleMask::kInside
                            : answer == GlyphSampleMask::Answer::outside ? GlyphSampleMask::kOutside
                                                                         : 0);
        const bool inside = scan.contains(grid.x(box.x0 + c / 4, int(c % 4)));
        if (answer == GlyphSampleMask::Answer::undecided) continue;
        ++decided;
        ASSERT_EQ(answer == GlyphSampleMask::Answer::inside, inside) << "outline " << outline << " sample " << c << ", " << r;
      }
    }
  }
  EXPECT_GT(decided, samples / 3);
}

// A pass remakes one mask stamp after stamp in the same buffers: large boxes, small ones, and a box too large
// in between must each give exactly what a fresh mask gives, with nothing left over from the stamp before.
TEST(GlyphSampleMask, RemadeInItsOwnBuffersEqualsAFreshMask) {
  std::mt19937 random(4117);
  std::uniform_real_distribution<double> scale(0.2, 3);
  GlyphSampleMask reused;
  for (int round = 0; round < 40; ++round) {
    const gfx::Path path = gfxtest::randomOutline(random);
    const SampleGrid grid{{-20, -20, 200, 200}, scale(random), scale(random)};
    const gfx::Rect b = *path.controlBounds();
    const auto x0 = static_cast<std::int64_t>(std::floor((b.minX() - grid.left) * grid.scaleX)) - 2;
    const auto y0 = static_cast<std::int64_t>(std::floor((grid.top - b.maxY()) * grid.scaleY)) - 2;
    PixelBox box{x0, y0, static_cast<std::int64_t>(b.width * grid.scaleX) + 4,
                 static_cast<std::int64_t>(b.height * grid.scaleY) + 4};
    if (round % 7 == 3) box.w = 2049;  // no mask: the next remake must not lean on this one
    const gfx::PathCrossings crossings(path);
    const auto fresh = makeSampleMask(path, crossings, box, grid);
    ASSERT_EQ(remakeSampleMask(reused, path, crossings, box, grid), fresh != nullptr) << round;
    if (!fresh) {
      EXPECT_EQ(reused.width, 0) << round;
      EXPECT_EQ(reused.count, 0) << round;
      continue;
    }
    ASSERT_EQ(reused.width, fresh->width) << round;
    ASSERT_EQ(reused.height, fresh->height) << round;
    ASSERT_EQ(reused.rowBytes, fresh->rowBytes) << round;
    ASSERT_EQ(reused.count, fresh->count) << round;
    EXPECT_EQ(reused.minX, fresh->minX) << round;
    EXPECT_EQ(reused.minY, fresh->minY) << round;
    const auto count = static_cast<std::size_t>(fresh->count);
    EXPECT_EQ(0, std::memcmp(reused.pixels, fresh->pixels, count)) << round;
    EXPECT_EQ(0, std::memcmp(reused.danger, fresh->danger, count)) << round;
    EXPECT_EQ(0, std::memcmp(reused.decisions(0), fresh->decisions(0), count)) << round;
    for (std::int64_t r = 0; r < fresh->height; ++r) {
      for (std::int64_t c = 0; c < fresh->rowBytes; ++c) {
        const GlyphSampleMask::Answer answer = c < fresh->width ? fresh->lookup(c, r) : GlyphSampleMask::Answer::undecided;
        const std::uint8_t expected = answer == GlyphSampleMask::Answer::inside    ? GlyphSampleMask::kInside
                                      : answer == GlyphSampleMask::Answer::outside ? GlyphSampleMask::kOutside
                                                                                   : 0;
        ASSERT_EQ(reused.decisions(r)[c], expected) << round << " sample " << c << ", " << r;
      }
    }
  }
}

}  // namespace
}  // namespace raster::UnhintedCoverage
