// Drawing threads look rasters up while the main thread requests, cancels and trims. Built with
// -fsanitize=thread it checks the locking; in a normal build it checks that nothing deadlocks or breaks.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "rastercache/CacheFixture.h"

namespace {

using rastercache::testing::gridOf;
using rastercache::testing::Key;

class ConcurrentReaders : public rastercache::testing::CacheTest {};

TEST_F(ConcurrentReaders, DrawingThreadsAndTheMainThread) {
  const core::Uuid pages[] = {pageA, pageB};
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::vector<std::thread> drawers;
  for (int t = 0; t < 4; ++t) {
    drawers.emplace_back([&, t] {
      std::mt19937 random(t);
      while (!stop.load()) {
        const core::Uuid& page = pages[random() % 2];
        const int width = 600 + 100 * int(random() % 4);
        const auto interim = cache->interimImage(page, pdf::Box::crop, width, width * 4 / 3);
        if (interim) reads += interim->width() > 0;  // drawn after the lock is released
        // As the editor draws: the page looked up at its grid (a hit touched), the cache asked whether it is
        // producing that grid, the images drawn after the lock is released.
        const auto grid = gridOf(width, width * 4 / 3);
        for (const auto& image : cache->lookUpWholePage(page, grid, pdf::Box::crop).images) reads += image.width() > 0;
        reads += cache->isServing(page, grid);
        cache->isRetryPending(Key{page, 0, 0, width, width * 4 / 3, 0, 0, -1, -1, 1});
        ++reads;
      }
    });
  }

  std::mt19937 random(99);
  for (int step = 0; step < 3000; ++step) {
    const core::Uuid& page = pages[random() % 2];
    const int width = 600 + 100 * int(random() % 4);
    switch (random() % 6) {
      case 0:
      case 1:
        request(page, gridOf(width, width * 4 / 3));
        break;
      case 2:
        cache->cancelPageRequests();
        break;
      case 3:
        cache->trimForPressure(random() % 2 == 0);
        break;
      case 4:
        // At its key's size, so that drawing threads find hits.
        store(currentKey(page, width, width * 4 / 3), std::int64_t(width) * width * 16 / 3,
              rastercache::testing::imageOf(width, width * 4 / 3));
        break;
      default:
        peek().setRetryAt(currentKey(page, width, width * 4 / 3), clock.now() + 0.4);
        break;
    }
    if (step % 50 == 0) QCoreApplication::processEvents();
  }
  stop = true;
  for (auto& drawer : drawers) drawer.join();
  EXPECT_GT(reads.load(), 0);
  expectConsistent();
}

}  // namespace
