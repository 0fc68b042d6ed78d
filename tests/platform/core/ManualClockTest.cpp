/*
 * Drives timers through a clock that moves only when told to, then through the system clock on the
 * real event loop. advance() runs due timers inline, with now() standing at each one's deadline
 * during its callback, and leaves the clock at the end of the step. Callbacks may start and cancel
 * timers themselves, and another thread may read now() meanwhile.
 */
#include "platform/core/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ManualClock, FiresDueTimersInDeadlineOrderNeverCancelledOnes) {
  core::ManualClock clock(100.0);
  std::vector<std::pair<char, double>> fired;
  // Records the time seen inside the callback, which shows that a timer runs at its own deadline
  // and not at the end of the step.
  const auto record = [&](char name) { return [&, name] { fired.emplace_back(name, clock.now()); }; };
  clock.startTimer(3.0, record('c'));
  clock.startTimer(1.0, record('a'));
  const auto cancelled = clock.startTimer(2.0, record('x'));
  clock.startTimer(1.0, record('b'));  // same deadline as 'a', started later
  clock.startTimer(10.0, record('z'));
  clock.cancelTimer(cancelled);
  clock.cancelTimer(cancelled);  // twice is harmless

  clock.advance(0.5);
  EXPECT_TRUE(fired.empty());
  EXPECT_DOUBLE_EQ(clock.now(), 100.5);

  // Moves from 100.5 to 103.0. The deadline at exactly 103 counts as due; the one at 110 is the
  // single timer left pending.
  clock.advance(2.5);
  const std::vector<std::pair<char, double>> expected = {{'a', 101.0}, {'b', 101.0}, {'c', 103.0}};
  EXPECT_EQ(fired, expected);
  EXPECT_DOUBLE_EQ(clock.now(), 103.0);
  EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST(ManualClock, ATimerMayStartAndCancelOthers) {
  core::ManualClock clock(0.0);
  std::vector<char> fired;
  core::Clock::TimerId later = 0;
  clock.startTimer(1.0, [&] {
    fired.push_back('a');
    // Started at 1.0, so due at 1.5, before the advance ends at 2.0. The timer due at 1.2 would
    // have come first, but is cancelled from here.
    clock.startTimer(0.5, [&] { fired.push_back('b'); });  // due within the same advance
    clock.cancelTimer(later);
  });
  // The id is filled in before advance(), so the callback above reads the real one through its
  // reference.
  later = clock.startTimer(1.2, [&] { fired.push_back('x'); });
  clock.advance(2.0);
  EXPECT_EQ(fired, (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Work on another thread stamps what it does with the clock while the test moves it on the main thread.
TEST(ManualClock, AnotherThreadReadsTimeOnlyMovingForward) {
  core::ManualClock clock(0.0);
  std::atomic<bool> done{false};
  // Plain variables are enough for forward and last: only the reader touches them until the join.
  bool forward = true;
  double last = 0;
  std::thread reader([&] {
    while (!done.load()) {
      const double now = clock.now();
      forward = forward && now >= last;
      last = now;
    }
  });
  for (int step = 0; step < 2000; ++step) {
    clock.startTimer(0.5, [] {});
    clock.advance(1.0);
  }
  done = true;
  reader.join();
  EXPECT_TRUE(forward);
  EXPECT_DOUBLE_EQ(clock.now(), 2000.0);
  EXPECT_LE(last, 2000.0);
}

TEST(SystemClock, TimersRunOnTheEventLoopUnlessCancelled) {
  core::Clock& clock = core::Clock::system();
  std::vector<char> fired;
  clock.startTimer(0.2, [&] { fired.push_back('b'); });
  clock.startTimer(0.0, [&] { fired.push_back('a'); });
  // Due between the other two, so if the cancel had no effect, x should be in the list by the time
  // b has run.
  const auto cancelled = clock.startTimer(0.01, [&] { fired.push_back('x'); });
  clock.cancelTimer(cancelled);
  EXPECT_TRUE(fired.empty());  // never inline
  QElapsedTimer waited;
  waited.start();
  while (fired.size() < 2 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(fired, (std::vector<char>{'a', 'b'}));
  EXPECT_NEAR(clock.now(), core::uptimeSeconds(), 0.5);
}

}  // namespace
