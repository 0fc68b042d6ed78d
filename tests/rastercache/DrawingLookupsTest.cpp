// What a drawing thread finds for a page at its device grid: the exact raster (touched), an older raster of
// the page to scale meanwhile, or nothing; and whether the cache is producing that grid right now.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "rastercache/CacheFixture.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::fakeStripPlan;
using rastercache::testing::gridOf;
using rastercache::testing::imageOf;
using rastercache::testing::Key;
using Result = MatchedRasterCache::Lookup::Result;

class DrawingLookups : public rastercache::testing::CacheTest {
 protected:
  // Stores a raster of the given pixel size under the key, charged as a finished render is; returns it.
  raster::RasterImage storeSized(const Key& key, int pixelWidth, int pixelHeight) {
    raster::RasterImage image = imageOf(pixelWidth, pixelHeight);
    store(key, std::int64_t(pixelWidth) * pixelHeight * 4, image);
    return image;
  }
  std::vector<Key> order() const { return peek().state().ledger.order; }
};

TEST_F(DrawingLookups, WholePage) {
  struct Case {
    const char* name;
    core::Uuid page;
    raster::RasterScale::DeviceGrid grid;
    pdf::Box box;
    Result result;
    int image;  // index of the stored raster found; -1 for none
  };
  const Case cases[] = {
      {"exact size and phase", pageA, gridOf(600, 800), pdf::Box::crop, Result::hit, 0},
      // The exact size at another phase is not drawn one-to-one, nor passed as an interim image.
      {"another phase", pageA, gridOf(600, 800, 5, 0), pdf::Box::crop, Result::interim, 2},
      {"held at the key but a pixel narrower", pageA, gridOf(900, 1200), pdf::Box::crop, Result::interim, 2},
      {"another size", pageA, gridOf(1200, 1600), pdf::Box::crop, Result::interim, 2},
      {"another display box", pageA, gridOf(600, 800), pdf::Box::media, Result::miss, -1},
      {"another page", pageB, gridOf(600, 800), pdf::Box::crop, Result::miss, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache->purgeAll();
    // Oldest first.
    const std::vector<Key> keys = {currentKey(pageA, 600, 800), currentKey(pageA, 900, 1200),
                                   currentKey(pageA, 300, 400)};
    const std::vector<raster::RasterImage> images = {storeSized(keys[0], 600, 800), storeSized(keys[1], 899, 1200),
                                                     storeSized(keys[2], 300, 400)};

    const auto found = cache->lookUpWholePage(c.page, c.grid, c.box);
    EXPECT_EQ(found.result, c.result);
    ASSERT_EQ(found.images.size(), c.image < 0 ? 0u : 1u);
    if (c.image >= 0) {
      EXPECT_TRUE(found.images[0].sharesPixelsWith(images[static_cast<std::size_t>(c.image)]));
    }
    // Only a hit counts as used: an interim image would otherwise keep itself alive over the exact ones.
    const std::vector<Key> untouched = keys;
    const std::vector<Key> hitTouched = {keys[1], keys[2], keys[0]};
    EXPECT_EQ(order(), c.result == Result::hit ? hitTouched : untouched);
  }
}

TEST_F(DrawingLookups, CellsAreAllFoundOrNoneAre) {
  // 3000 x 2001 pixels: above the whole-page limit. The top 200 points are visible: two 256-pixel rows.
  const auto grid = gridOf(3000, 2001, 0, 250);
  const auto cells = fakeStripPlan(grid, rastercache::testing::kPageBounds, {0, 600, 600, 200});
  ASSERT_EQ(cells.size(), 2u);
  const auto cellKey = [&](std::size_t i, int phaseY = 250) {
    Key key = currentKey(pageA, 3000, 256, 0, static_cast<int>(cells[i].tileY));
    key.phaseY = phaseY;
    return key;
  };

  struct Case {
    const char* name;
    std::function<void()> fill;
    Result result;
  };
  std::vector<raster::RasterImage> stored;
  raster::RasterImage whole;
  const Case cases[] = {
      {"every cell",
       [&] {
         stored.resize(2);
         stored[1] = storeSized(cellKey(1), 3000, 256);  // the second stored first: a lookup reorders them
         stored[0] = storeSized(cellKey(0), 3000, 256);
       },
       Result::hit},
      {"the second missing, a whole page held",
       [&] {
         storeSized(cellKey(0), 3000, 256);
         whole = storeSized(currentKey(pageA, 600, 800), 600, 800);
       },
       Result::interim},
      {"the second a pixel short",
       [&] {
         storeSized(cellKey(0), 3000, 256);
         storeSized(cellKey(1), 3000, 255);
       },
       Result::miss},
      {"at another phase",
       [&] {
         storeSized(cellKey(0, 0), 3000, 256);
         storeSized(cellKey(1, 0), 3000, 256);
       },
       Result::miss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache->purgeAll();
    c.fill();
    const auto found = cache->lookUpCells(pageA, grid, pdf::Box::crop, cells);
    EXPECT_EQ(found.result, c.result);
    if (c.result == Result::hit) {
      // In the cells' order, each touched.
      ASSERT_EQ(found.images.size(), 2u);
      EXPECT_TRUE(found.images[0].sharesPixelsWith(stored[0]));
      EXPECT_TRUE(found.images[1].sharesPixelsWith(stored[1]));
      EXPECT_EQ(order(), (std::vector<Key>{cellKey(0), cellKey(1)}));
    } else if (c.result == Result::interim) {
      ASSERT_EQ(found.images.size(), 1u);
      EXPECT_TRUE(found.images[0].sharesPixelsWith(whole));
    } else {
      EXPECT_TRUE(found.images.empty());
    }
  }
  EXPECT_EQ(cache->lookUpCells(pageA, grid, pdf::Box::crop, {}).result, Result::miss);
}

TEST_F(DrawingLookups, ServingTheRequestedGridUntilTheGraceRunsOut) {
  const auto grid = gridOf(600, 800, 120, 999);
  EXPECT_FALSE(cache->isServing(pageA, grid));
  request(pageA, grid);
  EXPECT_TRUE(cache->isServing(pageA, grid));
  EXPECT_FALSE(cache->isServing(pageA, gridOf(600, 800, 120, 0)));
  EXPECT_FALSE(cache->isServing(pageA, gridOf(601, 800, 120, 999)));
  EXPECT_FALSE(cache->isServing(pageB, grid));

  // Nothing left to do for the page: served for half a second more, then no longer.
  ASSERT_TRUE(rastercache::testing::waitUntil([&] { return !cache->running && cache->high.empty(); }));
  clock.advance(MatchedRasterCache::kServingGraceSeconds - 0.01);
  EXPECT_TRUE(cache->isServing(pageA, grid));
  clock.advance(0.02);
  EXPECT_FALSE(cache->isServing(pageA, grid));

  request(pageA, grid);
  ASSERT_TRUE(cache->isServing(pageA, grid));
  cache->cancelPageRequests();
  EXPECT_FALSE(cache->isServing(pageA, grid));
}

}  // namespace
