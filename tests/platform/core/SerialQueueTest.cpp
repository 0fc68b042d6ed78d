/*
 * Checks a queue that runs jobs one at a time away from the calling thread: each producer's order
 * is kept, no two jobs overlap, and stop() waits for the running job but drops those still queued.
 * Jobs report back through promises, atomics and a list under a mutex.
 */
#include "platform/core/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, RunsJobsInOrderOneAtATime) {
  core::SerialQueue queue("test.serial");
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> active{0};
  std::atomic<int> overlaps{0};
  std::promise<void> done;
  constexpr int jobs = 200;
  // Enqueued from several threads: each thread's jobs must keep their order.
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < jobs / 4; ++i) {
        // The value holds producer and sequence number: job 7 of producer 2 is 2007, which the
        // check at the end takes apart with / 1000 and % 1000.
        queue.enqueue([&, value = t * 1000 + i] {
          // An old count other than zero means another job is between here and its decrement.
          if (active.fetch_add(1) != 0) ++overlaps;
          EXPECT_TRUE(queue.isCurrent());
          std::this_thread::yield();
          {
            std::lock_guard lock(mutex);
            order.push_back(value);
            // Only one job sees the size reach exactly 200; setting the promise twice would throw.
            if (order.size() == jobs) done.set_value();
          }
          active.fetch_sub(1);
        });
      }
    });
  }
  for (auto& producer : producers) producer.join();
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_FALSE(queue.isCurrent());
  // Starting at -1 lets sequence number 0 pass the strict comparison. Jobs of different producers
  // may interleave freely.
  std::vector<int> last(4, -1);
  for (int value : order) {
    EXPECT_GT(value % 1000, last[value / 1000]) << value;
    last[value / 1000] = value % 1000;
  }
}

TEST(SerialQueue, StopWaitsForTheRunningJobAndDropsTheRest) {
  core::SerialQueue queue("test.stop");
  std::promise<void> started;
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  std::atomic<int> laterRuns{0};
  queue.enqueue([&] {
    started.set_value();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Keeps the job busy after its release, so a stop() that did not wait would return with
    // finished still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished = true;
  });
  for (int i = 0; i < 5; ++i) queue.enqueue([&] { ++laterRuns; });
  // The first job must be running, not just queued, or stop() could drop it with the rest.
  started.get_future().wait();

  std::thread stopper([&] { queue.stop(); });
  release = true;
  stopper.join();
  EXPECT_TRUE(finished.load()) << "stop() returned before the running job ended";
  EXPECT_EQ(laterRuns.load(), 0);
  EXPECT_TRUE(queue.isStopped());
  EXPECT_FALSE(queue.enqueue([&] { ++laterRuns; }));
  queue.stop();  // a second stop is harmless
  EXPECT_EQ(laterRuns.load(), 0);
}

}  // namespace
