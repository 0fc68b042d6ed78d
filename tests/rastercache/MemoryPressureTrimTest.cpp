#include <gtest/gtest.h>

#include "rastercache/CacheFixture.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::gridOf;
using rastercache::testing::Key;

class MemoryPressureTrim : public rastercache::testing::CacheTest,
                           public ::testing::WithParamInterface<core::MemoryPressure> {};

TEST_P(MemoryPressureTrim, TrimsImagesAndRetryEntriesAndNothingElse) {
  const bool critical = GetParam() == core::MemoryPressure::critical;
  const std::int64_t limit = critical ? 12582912 : 25165824;
  constexpr std::int64_t fourMiB = 4 << 20;
  // Eleven rasters of 4 MiB (44 MiB), oldest first; the oldest is the pinned fit raster.
  std::vector<Key> keys;
  for (int i = 0; i < 11; ++i) {
    keys.push_back(currentKey(i % 2 ? pageA : pageB, 1000 + i, 1000));
    store(keys.back(), fourMiB);
    peek().setRetryAt(keys.back(), clock.now() + 1);
    peek().setRetryDelay(keys.back(), 0.4);
  }
  cache->pinnedFit = keys.front();
  request(pageA, gridOf(1200, 1600));
  const auto running = startRunning(pageB, currentKey(pageB, 10, 10));
  const auto serving = servingNow();
  const auto queued = cache->high;

  {
    rastercache::testing::LoggedLines logged;
    pressure->feed(GetParam());
    // The pixel memory notes each image it frees; the cache itself writes nothing.
    EXPECT_TRUE(logged.cacheLines().empty());
  }

  const std::size_t kept = static_cast<std::size_t>(limit / fourMiB);
  const auto state = peek().state();
  EXPECT_EQ(state.ledger.total, static_cast<std::int64_t>(kept) * fourMiB);
  EXPECT_EQ(state.ledger.order, std::vector<Key>(keys.end() - kept, keys.end()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const bool held = i >= keys.size() - kept;
    EXPECT_EQ(state.images.contains(keys[i]), held) << i;
    EXPECT_EQ(state.retryAt.contains(keys[i]), held) << i;
    EXPECT_EQ(state.retryDelay.contains(keys[i]), held) << i;
  }
  // The pinned raster is not spared by a pressure trim, but the pin itself stays, as does all queued work.
  EXPECT_EQ(cache->pinnedFit, keys.front());
  EXPECT_EQ(state.serving, serving);
  ASSERT_EQ(cache->high.size(), queued.size());
  EXPECT_EQ(cache->high.front().flag, queued.front().flag);
  EXPECT_FALSE(cache->high.front().flag->isCancelled());
  EXPECT_FALSE(running->isCancelled());
  EXPECT_TRUE(cache->running);
}

INSTANTIATE_TEST_SUITE_P(Levels, MemoryPressureTrim,
                         ::testing::Values(core::MemoryPressure::warning, core::MemoryPressure::critical));


}  // namespace
