#pragma once
// Monotonic uptime (CLOCK_MONOTONIC): never jumps with the wall clock.
//
// Clock is the time source of objects that wait (back-off, deadlines, idle release): the system clock reads
// uptime and runs its timers on the main thread's event loop; ManualClock (ManualClock.h) lets tests move time.

#include <cstdint>
#include <functional>
#include <map>

class QTimer;

namespace core {

double uptimeSeconds();

class Clock {
 public:
  using TimerId = std::uint64_t;  // never 0

  virtual ~Clock() = default;
  // Seconds on a monotonic scale.
  virtual double now() const = 0;
  // Runs fn once, on the main thread, `delaySeconds` from now (at once on a later turn when <= 0).
  // Main thread only.
  virtual TimerId startTimer(double delaySeconds, std::function<void()> fn) = 0;
  // A cancelled timer never fires; unknown or fired ids are ignored. Main thread only.
  virtual void cancelTimer(TimerId id) = 0;

  // Uptime and Qt timers; made on first use, never destroyed.
  static Clock& system();
};

class SystemClock final : public Clock {
 public:
  SystemClock() = default;
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  double now() const override { return uptimeSeconds(); }
  TimerId startTimer(double delaySeconds, std::function<void()> fn) override;
  void cancelTimer(TimerId id) override;

 private:
  TimerId lastId_ = 0;
  std::map<TimerId, QTimer*> timers_;
};

}  // namespace core
