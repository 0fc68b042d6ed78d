#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/ParallelFor.h"

namespace {

TEST(ParallelForTest, RunsEveryIterationOnceAndReturnsAfterAll) {
  std::vector<std::atomic<int>> calls(1000);
  std::atomic<int> running{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  core::parallelFor(calls.size(), [&](std::size_t i) {
    ++running;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    ++calls[i];
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    --running;
  });
  EXPECT_EQ(running.load(), 0);  // nothing still in flight once parallelFor is back
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].load(), 1) << "iteration " << i;
  EXPECT_GT(threads.size(), 1u);
  EXPECT_GE(core::parallelForWorkerCount(), 4u);
}

// Four bodies that each wait for all four to have started can only finish when four threads run them at once.
TEST(ParallelForTest, RunsFourBodiesAtOnce) {
  std::mutex mutex;
  std::condition_variable arrived;
  int present = 0;
  std::atomic<int> metAll{0};
  core::parallelFor(4, [&](std::size_t) {
    std::unique_lock lock(mutex);
    ++present;
    arrived.notify_all();
    if (arrived.wait_for(lock, std::chrono::seconds(20), [&] { return present == 4; })) ++metAll;
  });
  EXPECT_EQ(metAll.load(), 4);
}

// Small loops one after the other are helped by the same few workers, not by each worker in turn: every
// thread that runs a body keeps a heap arena of its own. (A worker still on its way back to the idle ones
// when the next loop comes may let a second one help.)
TEST(ParallelForTest, SmallLoopsKeepToTheSameFewWorkers) {
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::thread::id> helpers;
  for (int loop = 0; loop < 100; ++loop) {
    core::parallelFor(2, [&](std::size_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard lock(mutex);
      if (std::this_thread::get_id() != caller) helpers.insert(std::this_thread::get_id());
    });
  }
  EXPECT_LE(helpers.size(), 3u);
  EXPECT_GE(core::parallelForWorkerCount(), 4u);  // so that taking turns would show
}

TEST(ParallelForTest, PassesTheExceptionOfABodyBack) {
  std::atomic<int> finished{0};
  try {
    core::parallelFor(1000, [&](std::size_t i) {
      if (i == 17) throw std::runtime_error("band 17 failed");
      ++finished;
    });
    FAIL() << "no exception came back";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "band 17 failed");
  }
  EXPECT_LT(finished.load(), 1000);
  // The pool still works afterwards.
  std::atomic<int> count{0};
  core::parallelFor(100, [&](std::size_t) { ++count; });
  EXPECT_EQ(count.load(), 100);
}

TEST(ParallelForTest, NestedLoopsAndEmptyLoopsFinish) {
  core::parallelFor(0, [](std::size_t) { FAIL() << "an empty loop ran a body"; });
  std::atomic<int> count{0};
  // More outer bodies than workers, each running an inner loop: the callers work through their own loops.
  core::parallelFor(32, [&](std::size_t) { core::parallelFor(50, [&](std::size_t) { ++count; }); });
  EXPECT_EQ(count.load(), 32 * 50);
}

TEST(ParallelForTest, LoopsFromSeveralThreadsAtOnce) {
  std::atomic<long> sum{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] { core::parallelFor(500, [&](std::size_t i) { sum += static_cast<long>(i); }); });
  for (auto& c : callers) c.join();
  EXPECT_EQ(sum.load(), 4L * (499L * 500L / 2));
}

}  // namespace
