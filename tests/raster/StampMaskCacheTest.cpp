// Masks shared between stamps of one shape: every stamp still gets its own exact answers, sample for sample,
// also where samples lie on the outline and rounding could tip them; shapes at another phase, and shapes past
// the budget, get masks of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "platform/gfx/RandomOutlines.h"
#include "raster/StampMaskCache.h"

namespace raster::UnhintedCoverage {
namespace {

struct Page {
  double scale;
  SampleGrid grid;
  explicit Page(double s) : scale(s), grid({0, 0, 4000 / s, 3000 / s}, s, s) {}

  // The box a stamp of this outline gets, a pixel and a half around its bounds.
  PixelBox boxOf(const gfx::Path& path) const {
    const gfx::Rect b = *path.controlBounds();
    const auto x0 = static_cast<std::int64_t>(std::floor((b.minX() - grid.left) * scale) - 2);
    const auto x1 = static_cast<std::int64_t>(std::ceil((b.maxX() - grid.left) * scale) + 2);
    const auto y0 = static_cast<std::int64_t>(std::floor((grid.top - b.maxY()) * scale) - 2);
    const auto y1 = static_cast<std::int64_t>(std::ceil((grid.top - b.minY()) * scale) + 2);
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // The outline moved by whole pixels, the way stamps are snapped to the grid.
  gfx::Path moved(const gfx::Path& path, std::int64_t dx, std::int64_t dy) const {
    return path.transformed(gfx::Affine{1, 0, 0, 1, static_cast<double>(dx) / scale, -static_cast<double>(dy) / scale});
  }
};

// The stamp's answers through the cache against its own exact test, row by row; decided samples agree too.
void expectOwnAnswers(StampMaskCache& cache, const Page& page, const gfx::Path& path, const PixelBox& box,
                      const std::string& label) {
  StampCrossings crossings(path, gfx::Affine::identity());
  const StampMaskCache::Use use = cache.maskFor(box, crossings);
  ASSERT_TRUE(use.mask) << label;
  ASSERT_EQ(use.mask->width, 4 * box.w) << label;
  ASSERT_EQ(use.mask->height, 4 * box.h) << label;
  const gfx::PathCrossings own(path);
  std::vector<double> columns;
  sampleColumns(page.grid, box, columns);
  gfx::RowCrossings row;
  std::vector<std::uint8_t> expected(columns.size());
  for (std::int64_t r = 0; r < use.mask->height; ++r) {
    exactSampleRow(own, page.grid.y(box.y0 + r / 4, int(r % 4)), columns, row, expected.data());
    const std::uint8_t* got = use.exactRows.empty() ? use.mask->pixels + r * use.mask->rowBytes : use.exactRows[r];
    ASSERT_EQ(0, std::memcmp(got, expected.data(), expected.size())) << label << " row " << r;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::uint8_t decision = use.mask->decisions(r)[c];
      if (decision != 0) {
        ASSERT_EQ(expected[c], decision == GlyphSampleMask::kInside ? 1 : 0) << label << " at " << c << ", " << r;
      }
    }
  }
}

TEST(StampMaskCache, StampsOfOneShapeShareAMaskAndKeepTheirOwnAnswers) {
  std::mt19937 random(2517);
  std::uniform_int_distribution<std::int64_t> offset(0, 3000);
  for (const double scale : {2.0, 1.37, 4.0 / 3}) {
    const Page page(scale);
    StampMaskCache cache(page.grid);
    for (int round = 0; round < 8; ++round) {
      // 10 to 25 pixels across, somewhere near the page's top-left corner.
      const gfx::Path outline = gfxtest::randomOutline(random);
      const double k = (10 + round * 2) / scale / 100;
      const gfx::Path first = outline.transformed(gfx::Affine{k, 0, 0, k, 3.3, page.grid.top - 40});
      const PixelBox box = page.boxOf(first);
      for (int copy = 0; copy < 6; ++copy) {
        const std::int64_t dx = copy ? offset(random) : 0, dy = copy ? offset(random) % 2500 : 0;
        const PixelBox moved{box.x0 + dx, box.y0 + dy, box.w, box.h};
        expectOwnAnswers(cache, page, page.moved(first, dx, dy), moved,
                         "scale " + std::to_string(scale) + " round " + std::to_string(round) + " copy " +
                             std::to_string(copy));
      }
    }
    EXPECT_EQ(cache.counts().made, 8) << scale;
    EXPECT_EQ(cache.counts().shared, 8 * 5) << scale;
  }
}

// Corners on sample centres: edges run through rows and columns of samples, which lie on the outline and are
// outside; in a moved copy rounding may put them a hair either side, so those rows are tested again.
TEST(StampMaskCache, SamplesOnTheOutlineAreTestedByEachStamp) {
  std::mt19937 random(25);
  std::uniform_int_distribution<int> corner(0, 40), offset(0, 2000);
  for (const double scale : {2.0, 1.37}) {
    const Page page(scale);
    StampMaskCache cache(page.grid);
    for (int round = 0; round < 6; ++round) {
      // A polygon with corners on sample centres (quarter pixels plus an eighth) and one quadratic.
      const auto at = [&] {
        return gfx::Point{page.grid.x(100, 0) + corner(random) * 0.25 / scale,
                          page.grid.y(100, 0) - corner(random) * 0.25 / scale};
      };
      gfx::Path path;
      path.moveTo(at());
      path.lineTo(at());
      path.lineTo(at());
      path.quadTo(at(), at());
      path.lineTo(at());
      path.close();
      const PixelBox box = page.boxOf(path);
      for (int copy = 0; copy < 5; ++copy) {
        const std::int64_t dx = copy ? offset(random) : 0, dy = copy ? offset(random) : 0;
        expectOwnAnswers(cache, page, page.moved(path, dx, dy), {box.x0 + dx, box.y0 + dy, box.w, box.h},
                         "round " + std::to_string(round) + " copy " + std::to_string(copy));
      }
    }
    EXPECT_GT(cache.counts().shared, 0) << scale;
    EXPECT_GT(cache.counts().rowsRedone, 0) << scale;
  }
}

TEST(StampMaskCache, OtherPhasesAndShapesPastTheBudgetGetTheirOwnMasks) {
  const Page page(2);
  std::mt19937 random(7);
  const gfx::Path outline = gfxtest::randomOutline(random).transformed(gfx::Affine{0.1, 0, 0, 0.1, 20, 1400});
  const PixelBox box = page.boxOf(outline);
  {
    StampMaskCache cache(page.grid);
    expectOwnAnswers(cache, page, outline, box, "first");
    // A quarter pixel to the right: the same size of box, but not the same place in it.
    const gfx::Path quarter = outline.transformed(gfx::Affine{1, 0, 0, 1, 0.25 / 2, 0});
    expectOwnAnswers(cache, page, quarter, box, "a quarter pixel on");
    EXPECT_EQ(cache.counts().made, 2);
    EXPECT_EQ(cache.counts().shared, 0);
  }
  StampMaskCache none(page.grid, 0);
  for (int copy = 0; copy < 3; ++copy)
    expectOwnAnswers(none, page, page.moved(outline, 40 * copy, 0), {box.x0 + 40 * copy, box.y0, box.w, box.h}, "unkept");
  EXPECT_EQ(none.counts().made, 3);
  EXPECT_EQ(none.counts().shared, 0);
}

}  // namespace
}  // namespace raster::UnhintedCoverage
