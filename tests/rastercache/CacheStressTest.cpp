// The whole cache at once: renders on the real queue that take random times, the main thread asking,
// cancelling, invalidating and purging, and two drawing threads looking rasters up and touching them.
// Built with -fsanitize=thread it checks every hand-over between the threads; in any build it checks that
// nothing deadlocks and that the ledger and the images agree at the end.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "rastercache/DocumentCacheFixture.h"

namespace {

using rastercache::testing::gridOf;

class CacheStress : public rastercache::testing::DocumentCacheTest {};

TEST_F(CacheStress, RendersRequestsInvalidationsAndDrawingThreads) {
  renderer->maxSleepMs = 3;
  std::vector<core::Uuid> pageIDs;
  for (const auto& page : pages) pageIDs.push_back(page->stableID());
  const int widths[] = {300, 450, 600};

  std::atomic<bool> stop{false};
  std::atomic<long> found{0};
  std::vector<std::thread> drawers;
  for (int t = 0; t < 2; ++t) {
    drawers.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      while (!stop.load()) {
        const core::Uuid& page = pageIDs[random() % pageIDs.size()];
        const int width = widths[random() % 3];
        if (cache->interimImage(page, pdf::Box::crop, width + 1, width * 4 / 3)) ++found;
        // As the editor draws: the page looked up at its grid, a hit touched, its image drawn after unlocking.
        const auto lookup = cache->lookUpWholePage(page, gridOf(width, width * 4 / 3), pdf::Box::crop);
        for (const auto& image : lookup.images)
          if (image.bytes().size() >= 4 && image.bytes()[3] == 0) ++found;
      }
    });
  }

  std::mt19937 random(2026);
  int thumbnails = 0;
  std::atomic<int> thumbnailsRun{0};
  for (int step = 0; step < 1500; ++step) {
    const int index = static_cast<int>(random() % 3);
    const int width = widths[random() % 3];
    switch (random() % 10) {
      case 0:
        cache->cancelPageRequests();
        break;
      case 1:
        cache->cancelPageJobs(pageIDs[static_cast<std::size_t>(index)]);
        break;
      case 2:
        cache->invalidatePages({index}, document);
        break;
      case 3:
        if (random() % 4 == 0) cache->purgeAll();
        else cache->purgeDocument(document);
        break;
      case 4:
        ++thumbnails;
        cache->enqueueThumbnail(pageIDs[static_cast<std::size_t>(index)], nullptr, [&] { ++thumbnailsRun; });
        break;
      default:
        ask(index, width, width * 4 / 3);
        break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, random() % 3);
  }
  ASSERT_TRUE(drained());
  stop = true;
  for (auto& drawer : drawers) drawer.join();

  EXPECT_EQ(thumbnailsRun.load(), thumbnails) << "every thumbnail closure runs, cancelled or not";
  EXPECT_GT(ready, 0);
  expectConsistent();
}

}  // namespace
