// Masks shared between stamps of one shape: every stamp still gets its own exact answers, sample for sample,
// also where samples lie on the outline and rounding could tip them; shapes at another phase, and shapes past
// the budget, get masks of their own. Masks kept from past paints are lent the same way, across threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "platform/gfx/RandomOutlines.h"
#include "raster/StampMaskCache.h"

namespace raster::UnhintedCoverage {
namespace {

struct Page {
  double scale;
  SampleGrid grid;
  // `left`: where the image starts on the page (points).
  explicit Page(double s, double left = 0) : scale(s), grid({left, 0, 4000 / s, 3000 / s}, s, s) {}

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

// A stamp's answers through a cache that may repeat earlier lookups, against those of a cache that makes every
// shape: the same rows, hits and decisions.
void expectSameUse(const StampMaskCache::Use& got, const StampMaskCache::Use& made, const PixelBox& box,
                   const std::string& label) {
  ASSERT_TRUE(got.mask && made.mask) << label;
  ASSERT_EQ(got.mask->height, made.mask->height) << label;
  ASSERT_EQ(got.exactRows.empty(), made.exactRows.empty()) << label;
  const auto bytes = static_cast<std::size_t>(got.mask->width);
  for (std::int64_t r = 0; r < got.mask->height; ++r) {
    const std::uint8_t* a = got.exactRows.empty() ? got.mask->pixels + r * got.mask->rowBytes : got.exactRows[r];
    const std::uint8_t* b = made.exactRows.empty() ? made.mask->pixels + r * made.mask->rowBytes : made.exactRows[r];
    ASSERT_EQ(0, std::memcmp(a, b, bytes)) << label << " row " << r;
    ASSERT_EQ(0, std::memcmp(got.mask->decisions(r), made.mask->decisions(r), bytes)) << label << " row " << r;
  }
  for (std::int64_t y = 0; y < box.h; ++y) {
    const std::uint8_t* a = got.hitRows.empty() ? got.mask->pixelHits(y) : got.hitRows[y];
    const std::uint8_t* b = made.hitRows.empty() ? made.mask->pixelHits(y) : made.hitRows[y];
    ASSERT_EQ(0, std::memcmp(a, b, static_cast<std::size_t>(box.w))) << label << " pixel row " << y;
  }
}

// Stamps of shared outlines placed whole pixels apart repeat the lookup of the first at their phase; at
// other phases and sizes they look their shapes up. Either way each gets what looking its shape up gives.
TEST(StampMaskCache, StampsOfASharedOutlineRepeatTheLookupOfTheirPhase) {
  std::mt19937 random(2541);
  std::uniform_int_distribution<std::int64_t> offset(0, 3000);
  for (const double scale : {2.0, 1.37}) {
    const Page page(scale);
    StampMaskCache repeating(page.grid), looking(page.grid);
    std::vector<std::shared_ptr<const gfx::Path>> outlines;
    for (int k = 0; k < 4; ++k) outlines.push_back(std::make_shared<const gfx::Path>(gfxtest::randomOutline(random)));
    for (int round = 0; round < 40; ++round) {
      const std::shared_ptr<const gfx::Path>& outline = outlines[static_cast<std::size_t>(round % 4)];
      // Two sizes, and a phase a quarter pixel on every third stamp.
      const double size = (round % 8 < 4 ? 0.12 : 0.16) / scale;
      const double phase = round % 3 == 0 ? 0.25 / scale : 0;
      const gfx::Affine first{size, 0, 0, size, 3.3 + phase, page.grid.top - 40};
      const PixelBox box = page.boxOf(outline->transformed(first));
      const std::int64_t dx = offset(random), dy = offset(random) % 2500;
      const gfx::Affine placement{size, 0, 0, size, first.tx + static_cast<double>(dx) / scale,
                                  first.ty - static_cast<double>(dy) / scale};
      const PixelBox moved{box.x0 + dx, box.y0 + dy, box.w, box.h};
      StampCrossings shared(outline, placement);
      StampCrossings own(*outline, placement);
      const StampMaskCache::Use got = repeating.maskFor(moved, shared);
      const StampMaskCache::Use made = looking.maskFor(moved, own);
      expectSameUse(got, made, moved, "scale " + std::to_string(scale) + " round " + std::to_string(round));
    }
    EXPECT_EQ(repeating.counts().made, looking.counts().made) << scale;
    EXPECT_EQ(repeating.counts().shared, looking.counts().shared) << scale;
    EXPECT_EQ(repeating.counts().rowsRedone, looking.counts().rowsRedone) << scale;
    EXPECT_GT(repeating.counts().repeated, 10) << scale;
    EXPECT_EQ(looking.counts().repeated, 0) << scale;
  }
}

// Outlines 10 to 25 pixels across near the top-left corner of a page at 2 pixels a point.
std::vector<gfx::Path> glyphOutlines(unsigned seed, int count, double left = 0) {
  std::mt19937 random(seed);
  std::vector<gfx::Path> outlines;
  for (int k = 0; k < count; ++k) {
    const double size = (10 + k * 2) / 2.0 / 100;
    const gfx::Affine placement{size, 0, 0, size, left + 3.3, 1460};
    outlines.push_back(gfxtest::randomOutline(random).transformed(placement));
  }
  return outlines;
}

// A later paint takes the masks an earlier one kept, also where its image starts a fraction of a pixel
// elsewhere on the page, and still gets each stamp's own answers; at another scale it makes its own.
TEST(StampMaskCache, MasksKeptByAPastPaintAreLentToTheNext) {
  KeptStampMasks kept;
  const Page first(2);
  StampMaskCache past(first.grid, StampMaskCache::kDefaultBudget, &kept);
  for (const gfx::Path& outline : glyphOutlines(52, 6))
    expectOwnAnswers(past, first, outline, first.boxOf(outline), "past");
  EXPECT_EQ(past.counts().made, 6);
  EXPECT_GT(kept.held(), 0);

  struct Case {
    double left;   // points
    double scale;
    bool lent;
  };
  for (const Case& c : {Case{0, 2, true}, Case{0.3, 2, true}, Case{0.17, 2, true}, Case{0, 1.37, false}}) {
    const Page page(c.scale, c.left);
    StampMaskCache next(page.grid, StampMaskCache::kDefaultBudget, &kept);
    for (const gfx::Path& outline : glyphOutlines(52, 6, c.left)) {
      const gfx::Path placed = outline.transformed(gfx::Affine{2 / c.scale, 0, 0, 2 / c.scale, 0, 0});
      const PixelBox box = page.boxOf(placed);
      for (const std::int64_t dx : {0, 37, 410}) {
        expectOwnAnswers(next, page, page.moved(placed, dx, dx / 2), {box.x0 + dx, box.y0 + dx / 2, box.w, box.h},
                         "left " + std::to_string(c.left) + " scale " + std::to_string(c.scale));
      }
    }
    EXPECT_EQ(next.counts().made, c.lent ? 0 : 6) << c.left << " " << c.scale;
    EXPECT_EQ(next.counts().shared, c.lent ? 18 : 12) << c.left << " " << c.scale;
  }
}

std::shared_ptr<const SharedStampMask> keptShape(std::uint64_t hash, std::int64_t bytes) {
  auto mask = std::make_shared<SharedStampMask>();
  mask->shape.hash = hash;
  mask->shape.points = {static_cast<double>(hash)};
  mask->bytes = bytes;
  return mask;
}

TEST(StampMaskCache, KeptMasksPastTheBudgetLeaveLeastRecentlyUsedFirst) {
  KeptStampMasks kept(250);
  std::vector<std::shared_ptr<const SharedStampMask>> shapes;
  for (std::uint64_t k = 0; k < 3; ++k) shapes.push_back(keptShape(k, 100));
  kept.keep(shapes[0]);
  kept.keep(shapes[1]);
  kept.keep(shapes[1]);  // kept once
  EXPECT_EQ(kept.held(), 200);
  EXPECT_EQ(kept.find(shapes[0]->shape), shapes[0]);
  kept.keep(shapes[2]);  // the second leaves: the first was used since
  EXPECT_EQ(kept.held(), 200);
  EXPECT_EQ(kept.find(shapes[0]->shape), shapes[0]);
  EXPECT_EQ(kept.find(shapes[1]->shape), nullptr);
  EXPECT_EQ(kept.find(shapes[2]->shape), shapes[2]);
  kept.keep(keptShape(9, 251));  // larger than the whole budget
  EXPECT_EQ(kept.find(keptShape(9, 0)->shape), nullptr);
  EXPECT_EQ(kept.held(), 200);
}

// Paints on several threads at once make, keep and borrow masks of the same shapes.
TEST(StampMaskCache, PaintsOnSeveralThreadsShareKeptMasks) {
  KeptStampMasks kept;
  const Page page(2);
  const std::vector<gfx::Path> outlines = glyphOutlines(77, 8);
  constexpr int kThreads = 4;
  std::vector<StampMaskCache::Counts> counts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      StampMaskCache cache(page.grid, StampMaskCache::kDefaultBudget, &kept);
      for (int round = 0; round < 3; ++round) {
        for (const gfx::Path& outline : outlines) {
          const std::int64_t dx = 50 * t + round;
          const PixelBox box = page.boxOf(outline);
          expectOwnAnswers(cache, page, page.moved(outline, dx, 0), {box.x0 + dx, box.y0, box.w, box.h},
                           "thread " + std::to_string(t));
        }
      }
      counts[static_cast<std::size_t>(t)] = cache.counts();
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::int64_t made = 0;
  for (const StampMaskCache::Counts& c : counts) {
    EXPECT_EQ(c.made + c.shared, 3 * 8);
    made += c.made;
  }
  EXPECT_GE(made, 8);
  EXPECT_LT(made, kThreads * 8 + 1);
}

}  // namespace
}  // namespace raster::UnhintedCoverage
