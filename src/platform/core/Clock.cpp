/*
 * Reads monotonic time and runs one-shot callbacks on Qt timers. A timer stays in timers_ under
 * its id until it fires or is cancelled, so finding an id there means it is still pending.
 */
#include "platform/core/Clock.h"

#include <QTimer>

#include <cmath>
#include <limits>
#include <time.h>

namespace core {

double uptimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Clock& Clock::system() {
  static SystemClock* clock = new SystemClock;  // timers may still be pending at exit
  return *clock;
}

SystemClock::~SystemClock() {
  for (auto& [id, timer] : timers_) delete timer;
}

Clock::TimerId SystemClock::startTimer(double delaySeconds, std::function<void()> fn) {
  const TimerId id = ++lastId_;
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  // Rounding up avoids asking for less than the delay: 0.0015 s becomes 2 ms. Negative delays
  // become 0, and the next line caps what an int cannot hold.
  const double ms = std::ceil(std::max(0.0, delaySeconds) * 1000.0);
  timer->setInterval(ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms));
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
    // Forgotten before running, so that the work may start or cancel timers of its own.
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // Deletion waits for the event loop because this lambda, with fn inside it, belongs to the
    // timer's connection and is still running.
    found->second->deleteLater();
    timers_.erase(found);
    fn();
  });
  timers_.emplace(id, timer);
  timer->start();
  return id;
}

void SystemClock::cancelTimer(TimerId id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return;
  found->second->stop();
  found->second->deleteLater();
  timers_.erase(found);
}

}  // namespace core
