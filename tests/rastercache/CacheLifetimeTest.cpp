#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/CacheFixture.h"

namespace {

using rastercache::MatchedRasterCache;

TEST(CacheLifetime, SharedIsOneInstanceOnTheMainThread) {
  MatchedRasterCache* fromWorker = nullptr;
  std::thread([&] { fromWorker = &MatchedRasterCache::shared(); }).join();
  MatchedRasterCache& shared = MatchedRasterCache::shared();
  EXPECT_EQ(fromWorker, &shared);
  EXPECT_EQ(shared.thread(), QCoreApplication::instance()->thread());
  std::lock_guard guard(shared.lock);
  EXPECT_EQ(shared.ledger.budget, 50331648);
  EXPECT_EQ(shared.ledger.generation, 0u);
  EXPECT_NE(shared.memorySource, nullptr);
}

class CacheQueue : public rastercache::testing::CacheTest {};

TEST_F(CacheQueue, StopsWhenTheApplicationQuits) {
  std::promise<void> ran;
  cache->queue->enqueue([&] { ran.set_value(); });
  ran.get_future().wait();
  EXPECT_FALSE(cache->queue->isStopped());
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();  // emits aboutToQuit on the way out
  EXPECT_TRUE(cache->queue->isStopped());
  EXPECT_FALSE(cache->queue->enqueue([] {}));
}

// Quitting while a page renders: the render is told to stop, the queue's thread is joined before exec()
// returns, and what the render posted back is dropped. Built with -fsanitize=address this shows that no job
// touches the cache or the document after they are gone.
TEST_F(CacheQueue, QuittingMidRenderStopsTheRenderAndJoinsTheQueue) {
  auto document = pdf::Document::createBlank();
  const auto page = document->page(0);
  int ready = 0;
  QObject::connect(cache.get(), &MatchedRasterCache::matchedRasterReady, [&] { ++ready; });
  renderer->stopWhenCancelled = true;
  renderer->hold();
  cache->requestPage(page, page->stableID(), rastercache::testing::gridOf(1200, 1600), pdf::Box::crop, nullptr,
                     rastercache::testing::kPageBounds, rastercache::testing::kPageBounds);
  cache->enqueueThumbnail(page->stableID(), nullptr, [] { ADD_FAILURE() << "a queued job ran after quitting"; });
  ASSERT_TRUE(renderer->waitForStart());
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_TRUE(cache->queue->isStopped());
  QCoreApplication::processEvents();
  EXPECT_EQ(ready, 0);
  cache.reset();
  document.reset();
  QCoreApplication::processEvents();
}

}  // namespace
