#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>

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

}  // namespace
