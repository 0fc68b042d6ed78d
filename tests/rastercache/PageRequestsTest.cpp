#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

#include "rastercache/CacheFixture.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::gridOf;
using rastercache::testing::Key;
using rastercache::testing::kPageBounds;

class PageRequests : public rastercache::testing::CacheTest {
 protected:
  // The page rows 0..n of a 3000-pixel-wide strip plan, as keys.
  std::vector<Key> rowKeys(const core::Uuid& page, int height, std::initializer_list<int> rows) {
    std::vector<Key> keys;
    for (int row : rows) keys.push_back(currentKey(page, 3000, std::min(256, height - row * 256), 0, row));
    return keys;
  }
  // The visible part of a 800-point-high page that holds the given rows of a grid `height` pixels high.
  static gfx::Rect visibleRows(int height, int first, int last) {
    const double pointsPerPixel = 800.0 / height;
    const double top = 800 - first * 256 * pointsPerPixel - 1;
    const double bottom = 800 - (last + 1) * 256 * pointsPerPixel + 1;
    return {0, bottom, 600, top - bottom};
  }
};

TEST_F(PageRequests, SixMillionPixelsIsOneWholePageOneMoreRowIsTheStripPlan) {
  request(pageA, gridOf(3000, 2000, 120, 999));
  ASSERT_EQ(cache->high.size(), 1u);
  Key whole = currentKey(pageA, 3000, 2000);
  whole.phaseX = 120;
  whole.phaseY = 999;
  EXPECT_EQ(*cache->high.front().key, whole);
  const auto& queued = *cache->high.front().page;
  EXPECT_EQ(queued.edges, raster::FrameEdgeCoverage::Edges::all());
  EXPECT_EQ(queued.renderBounds, kPageBounds);
  EXPECT_EQ(queued.phaseX, 120);
  EXPECT_FALSE(cache->high.front().thumbnail);
  EXPECT_EQ(servingNow(), (MatchedRasterCache::Serving{pageA, 3000, 2000, 120, 999, MatchedRasterCache::kServingUntilDrained}));

  request(pageA, gridOf(3000, 2001));
  // Eight strips, in plan order at the front; the whole-page slot of the other size was superseded.
  EXPECT_EQ(highKeys(), rowKeys(pageA, 2001, {0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(cache->high[7].page->edges.rawValue, 4 | 8 | 2);
  EXPECT_EQ(servingNow()->pixelHeight, 2001);
}

TEST_F(PageRequests, EveryRequestWritesItsFootprintLine) {
  rastercache::testing::LoggedLines logged;
  request(pageA, gridOf(600, 800));
  request(pageA, gridOf(600, 800));  // small and already queued: written all the same
  request(pageA, gridOf(3000, 2001), pdf::Box::crop, visibleRows(2001, 0, 2));
  request(pageA, gridOf(0, 0));
  const std::vector<std::string> expected = {
      "request full 600x800 footprint 200 MB malloc 50 MB allocated 60 MB purgeable 0/0 MB",
      "request full 600x800 footprint 200 MB malloc 50 MB allocated 60 MB purgeable 0/0 MB",
      "strip-plan 3000x2001 pieces 3 footprint 200 MB malloc 50 MB allocated 60 MB purgeable 0/0 MB",
      "strip-plan 0x0 pieces 0 footprint 200 MB malloc 50 MB allocated 60 MB purgeable 0/0 MB",
  };
  EXPECT_EQ(logged.lines(), expected);
}

TEST_F(PageRequests, WholePageTestNeverOverflows) {
  struct Case {
    int width, height;
    bool whole;
  };
  const Case cases[] = {{3000, 2000, true},       {2000, 3000, true},    {3000, 2001, false},   {1, 6000000, true},
                        {6000000, 1, true},       {0, 100, false},       {100, 0, false},       {-5, 100, false},
                        {50331649, 1, false},     {1, 50331649, false},  {2147483647, 2147483647, false},
                        {65536, 65536, false}};
  for (const Case& c : cases)
    EXPECT_EQ(MatchedRasterCache::isWholePage(c.width, c.height), c.whole) << c.width << "x" << c.height;
}

TEST_F(PageRequests, AnEmptyPlanCancelsEverythingAndLeavesServing) {
  request(pageA, gridOf(1200, 1600));
  const auto running = startRunning(pageA, currentKey(pageA, 600, 800));
  auto thumbnailFlag = std::make_shared<raster::CancelFlag>();
  cache->enqueueThumbnail(pageB, thumbnailFlag, [] {});
  const auto servingBefore = servingNow();
  const auto queuedFlag = cache->high.front().flag;

  request(pageA, gridOf(0, 1600));
  EXPECT_TRUE(cache->high.empty());
  EXPECT_TRUE(queuedFlag->isCancelled());
  EXPECT_TRUE(running->isCancelled());
  EXPECT_EQ(servingNow(), servingBefore);
  ASSERT_EQ(cache->low.size(), 1u);
  EXPECT_FALSE(thumbnailFlag->isCancelled());
}

TEST_F(PageRequests, AskingAgainPromotesInsteadOfQueueing) {
  request(pageA, gridOf(1200, 1600));
  const auto flag = cache->high.front().flag;
  request(pageA, gridOf(1200, 1600));
  ASSERT_EQ(cache->high.size(), 1u);
  EXPECT_EQ(cache->high.front().flag, flag);
  EXPECT_FALSE(flag->isCancelled());

  // Scrolling down a large page: the rows still wanted keep their slots and move up front in plan order.
  request(pageB, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 0, 3));
  EXPECT_EQ(highKeys(), rowKeys(pageB, 3000, {0, 1, 2, 3}));
  const auto row2 = cache->high[2].flag;
  request(pageB, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 2, 5));
  EXPECT_EQ(highKeys(), rowKeys(pageB, 3000, {2, 3, 4, 5}));
  EXPECT_EQ(cache->high[0].flag, row2);

  // A key only the running job carries queues nothing new.
  cache->high.clear();
  const Key whole = currentKey(pageA, 1200, 1600);
  const auto running = startRunning(pageA, whole);
  request(pageA, gridOf(1200, 1600));
  EXPECT_TRUE(cache->high.empty());
  EXPECT_FALSE(running->isCancelled());
  // Once that job is cancelled, the key is asked for again.
  running->cancel();
  request(pageA, gridOf(1200, 1600));
  EXPECT_EQ(highKeys(), std::vector<Key>{whole});
}

TEST_F(PageRequests, PageBSupersedesPageA) {
  request(pageA, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 0, 2));
  std::vector<std::shared_ptr<raster::CancelFlag>> flagsOfA;
  for (const auto& slot : cache->high) flagsOfA.push_back(slot.flag);
  const auto running = startRunning(pageA, currentKey(pageA, 3000, 256, 0, 0));

  request(pageB, gridOf(600, 800));
  EXPECT_EQ(highKeys(), std::vector<Key>{currentKey(pageB, 600, 800)});
  for (const auto& flag : flagsOfA) EXPECT_TRUE(flag->isCancelled());
  EXPECT_TRUE(running->isCancelled());
  EXPECT_EQ(servingNow()->page, pageB);
}

TEST_F(PageRequests, ANewZoomCancelsKeysOutsideThePlan) {
  request(pageA, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 0, 1));
  const auto oldZoom = cache->high.front().flag;
  // The running cell is row 0 at the new zoom too only when its key is in the new plan; here it is not.
  const auto runningOld = startRunning(pageA, currentKey(pageA, 3000, 256, 0, 1));
  request(pageA, gridOf(1500, 2000));
  EXPECT_EQ(highKeys(), std::vector<Key>{currentKey(pageA, 1500, 2000)});
  EXPECT_TRUE(oldZoom->isCancelled());
  EXPECT_TRUE(runningOld->isCancelled());

  // A running cell that the new plan still holds keeps going.
  request(pageA, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 0, 1));
  const auto runningKept = startRunning(pageA, currentKey(pageA, 3000, 256, 0, 1));
  request(pageA, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 1, 2));
  EXPECT_FALSE(runningKept->isCancelled());
  EXPECT_EQ(highKeys(), rowKeys(pageA, 3000, {2}));  // row 1 runs already
}

TEST_F(PageRequests, RetryGateOpensWhenTheClockPassesRetryAt) {
  const Key whole = currentKey(pageA, 600, 800);
  peek().setRetryAt(whole, clock.now() + 0.4);
  EXPECT_TRUE(cache->isRetryPending(whole));
  request(pageA, gridOf(600, 800));
  EXPECT_TRUE(cache->high.empty());
  EXPECT_TRUE(servingNow().has_value());  // still being produced, only not asked again yet

  clock.advance(0.4);
  EXPECT_FALSE(cache->isRetryPending(whole));  // due exactly now is no longer ahead
  request(pageA, gridOf(600, 800));
  EXPECT_EQ(highKeys(), std::vector<Key>{whole});
}

TEST_F(PageRequests, HeldRastersAreNotAskedForAgain) {
  store(currentKey(pageA, 600, 800), 600 * 800 * 4);
  request(pageA, gridOf(600, 800));
  EXPECT_TRUE(cache->high.empty());
  // Another display box is another raster.
  request(pageA, gridOf(600, 800), pdf::Box::media);
  EXPECT_EQ(highKeys(), std::vector<Key>{currentKey(pageA, 600, 800, -1, -1, 0)});
}

TEST_F(PageRequests, ARequestCancelsARunningThumbnail) {
  auto queuedThumbnail = std::make_shared<raster::CancelFlag>();
  cache->enqueueThumbnail(pageB, queuedThumbnail, [] {});
  const auto running = startRunning(pageB, std::nullopt);
  request(pageA, gridOf(600, 800));
  EXPECT_TRUE(running->isCancelled());
  ASSERT_EQ(cache->low.size(), 1u);
  EXPECT_FALSE(queuedThumbnail->isCancelled());
  EXPECT_EQ(cache->high.size(), 1u);
}

TEST_F(PageRequests, CancelPageRequestsLeavesOnlyCancelledThumbnails) {
  request(pageA, gridOf(3000, 3000), pdf::Box::crop, visibleRows(3000, 0, 2));
  std::vector<std::shared_ptr<raster::CancelFlag>> pageFlags;
  for (const auto& slot : cache->high) pageFlags.push_back(slot.flag);
  std::vector<std::shared_ptr<raster::CancelFlag>> thumbnailFlags;
  for (int i = 0; i < 3; ++i) {
    thumbnailFlags.push_back(std::make_shared<raster::CancelFlag>());
    cache->enqueueThumbnail(pageB, thumbnailFlags.back(), [] {});
  }
  const auto running = startRunning(pageA, currentKey(pageA, 3000, 256, 0, 0));

  // From another thread it waits for the main thread's next turn.
  std::thread([&] { cache->cancelPageRequests(); }).join();
  EXPECT_FALSE(cache->high.empty());
  QCoreApplication::processEvents();

  EXPECT_TRUE(cache->high.empty());
  ASSERT_EQ(cache->low.size(), 3u);
  for (const auto& slot : cache->low) {
    EXPECT_TRUE(slot.thumbnail);
    EXPECT_TRUE(slot.flag->isCancelled());
  }
  for (const auto& flag : pageFlags) EXPECT_TRUE(flag->isCancelled());
  EXPECT_TRUE(running->isCancelled());
  EXPECT_FALSE(servingNow().has_value());
}

TEST_F(PageRequests, ThumbnailsQueueFirstInFirstOutFromAnyThread) {
  std::vector<int> order;  // written on the queue thread, read after the queue drained
  cache->enqueueThumbnail(pageA, nullptr, [&] { order.push_back(1); });
  std::thread([&] { cache->enqueueThumbnail(pageB, nullptr, [&] { order.push_back(2); }); }).join();
  EXPECT_EQ(cache->low.size(), 1u);
  ASSERT_TRUE(rastercache::testing::waitUntil([&] { return cache->low.empty() && !cache->running && order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(PageRequests, InterimImageExclusions) {
  const core::Uuid pageC = core::Uuid::random();
  // Each stored raster differs from a usable interim image in one way, or not at all.
  store(currentKey(pageA, 300, 400), 10);                  // usable, older
  store(currentKey(pageA, 1200, 1600), 10);                // the exact size asked for
  store(currentKey(pageA, 900, 256, 0, 1), 10);            // a strip-plan cell
  store(currentKey(pageA, 450, 600, -1, -1, 0), 10);       // another display box
  store(currentKey(pageB, 500, 700), 10);                  // another page
  const auto interim = [&] { return cache->interimImage(pageA, pdf::Box::crop, 1200, 1600); };
  const auto held = [&](const Key& key) { return peek().state().images.at(key); };
  ASSERT_TRUE(interim().has_value());
  EXPECT_TRUE(interim()->sharesPixelsWith(held(currentKey(pageA, 300, 400))));

  store(currentKey(pageA, 600, 800), 10);  // usable, newest
  EXPECT_TRUE(interim()->sharesPixelsWith(held(currentKey(pageA, 600, 800))));
  peek().touch(currentKey(pageA, 300, 400));  // drawn since: now the newest
  EXPECT_TRUE(interim()->sharesPixelsWith(held(currentKey(pageA, 300, 400))));
  // Asked for at that raster's own size, the cache passes over it to the next one.
  EXPECT_TRUE(cache->interimImage(pageA, pdf::Box::crop, 300, 400)->sharesPixelsWith(held(currentKey(pageA, 600, 800))));

  // Stale keys: an older page revision, an older generation.
  peek().bumpRevision(pageC);
  Key oldRevision = currentKey(pageC, 300, 400);
  oldRevision.revision = 0;
  Key oldGeneration = currentKey(pageC, 301, 400);
  oldGeneration.generation = peek().state().ledger.generation + 7;
  store(oldRevision, 10);
  store(oldGeneration, 10);
  EXPECT_FALSE(cache->interimImage(pageC, pdf::Box::crop, 1200, 1600).has_value());
  store(currentKey(pageC, 302, 400), 10);
  EXPECT_TRUE(cache->interimImage(pageC, pdf::Box::crop, 1200, 1600).has_value());
  EXPECT_FALSE(cache->interimImage(pageC, pdf::Box::media, 1200, 1600).has_value());
}

}  // namespace

TEST(DefaultStripPlan, LargePagesAreCutIntoTheRasterisersVisiblePieces) {
  MatchedRasterCache::Environment environment;
  environment.queue = std::make_unique<core::SerialQueue>("test.raster");
  environment.pressure = std::make_unique<core::MemoryPressureSource>(core::MemoryPressureSource::Watch::none);
  MatchedRasterCache cache(std::move(environment));
  const core::Uuid page = core::Uuid::random();
  const auto grid = raster::RasterScale::deviceGrid(kPageBounds, gfx::Affine{5, 0, 0, 5, 0, 0});
  ASSERT_TRUE(grid.has_value());
  const gfx::Rect visible{100, 200, 300, 200};
  const auto pieces = raster::VisibleDeviceRaster::pieces(*grid, kPageBounds, visible);
  ASSERT_GT(pieces.size(), 0u);

  cache.requestPage(nullptr, page, *grid, pdf::Box::crop, nullptr, kPageBounds, visible);
  ASSERT_EQ(cache.high.size(), pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& queued = *cache.high[i].page;
    EXPECT_EQ(queued.key.tileX, pieces[i].tileX);
    EXPECT_EQ(queued.key.tileY, pieces[i].tileY);
    EXPECT_EQ(queued.key.pixelWidth, pieces[i].pixelWidth);
    EXPECT_EQ(queued.key.pixelHeight, pieces[i].pixelHeight);
    EXPECT_EQ(queued.renderBounds, pieces[i].renderBounds);
    EXPECT_EQ(queued.edges, pieces[i].edges);
  }
}
