#include "platform/core/ManualClock.h"

#include <algorithm>

namespace core {

Clock::TimerId ManualClock::startTimer(double delaySeconds, std::function<void()> fn) {
  const TimerId id = ++lastId_;
  timers_.emplace(Deadline{now() + std::max(0.0, delaySeconds), id}, std::move(fn));
  return id;
}

void ManualClock::cancelTimer(TimerId id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return;
    }
  }
}

void ManualClock::advance(double dt) {
  const double target = now() + std::max(0.0, dt);
  // One at a time: a firing timer may start or cancel others, also ones due before the target.
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto due = timers_.extract(timers_.begin());
    now_.store(std::max(now(), due.key().first), std::memory_order_release);
    due.mapped()();
  }
  now_.store(target, std::memory_order_release);
}

}  // namespace core
