#pragma once
// A clock that moves only when told: advance(dt) fires the timers that fall due, in deadline order (timers
// with equal deadlines in the order they were started). For tests of code that waits.
//
// Threading: now() may be read from any thread (work on other threads stamps what it does with it); the
// timers and advance() belong to the main thread, as Clock says.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/core/Clock.h"

namespace core {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 1000.0) : now_(start) {}

  double now() const override { return now_.load(std::memory_order_acquire); }
  TimerId startTimer(double delaySeconds, std::function<void()> fn) override;
  void cancelTimer(TimerId id) override;

  // Moves time forward by dt seconds, firing each due timer with now() at its deadline.
  void advance(double dt);
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  using Deadline = std::pair<double, TimerId>;  // ids grow, so ties keep the start order
  std::atomic<double> now_;
  TimerId lastId_ = 0;
  std::map<Deadline, std::function<void()>> timers_;
};

}  // namespace core
