#pragma once
// Notices when the main thread stops running its event loop. A thread of its own ("hangwatchdog") ticks
// every second and keeps one small "ping" posted to the main thread; a ping that waits 3 s gets a first
// report, 30 s one follow-up. Everything resets when the ping runs, or when a long gap between ticks shows
// the whole process was held (stopped, suspended): that is not a hang.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QMetaObject>

#include "watchdog/StackCapture.h"

namespace watchdog {

class Watcher : public std::enable_shared_from_this<Watcher> {
 public:
  // Seconds.
  struct Timing {
    double tick = 1.0;
    double stallThreshold = 3.0;      // a ping may wait this long before the first report
    double followUpThreshold = 30.0;  // ... and this long before the follow-up
    double suspensionGap = 2.5;       // ticks further apart than this mean the process was held
  };

  // What the watcher uses of the world; tests replace any of them.
  struct Hooks {
    std::function<double()> now;                            // monotonic seconds
    std::function<void(std::function<void()>)> postToMain;  // runs work on a later main-loop turn
    std::function<bool()> mainLoopIsModal;                  // asked on the main thread
    // Writes a report; `reportPath` is the current stall's file (set by the first report, cleared on reset).
    std::function<void(const ThreadHandle& mainThread, bool followUp, double stallSeconds,
                       std::optional<std::string>& reportPath)>
        reportStall;
  };
  static Hooks defaultHooks();

  static std::shared_ptr<Watcher> create(Hooks hooks, Timing timing);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Main thread only; idempotent. Remembers the main thread, watches its event loop's waits, starts the
  // ticking thread and posts the first ping.
  void installWatcher();

  // Before the main event loop waits: a wait inside a modal or popup widget or a nested loop excuses the
  // pings it holds up.
  void noteRunLoopMode();
  // One tick of the watching thread.
  void watchdogTick();
  // Posts a ping unless one is waiting.
  void sendPing(double now);

 private:
  Watcher(Hooks hooks, Timing timing);
  void answerPing(std::uint64_t sequence);
  void runTicks();
  void reportAndNoteTime(bool followUp, double waited);
  void resetStall(double now);

  const Hooks hooks_;
  const Timing timing_;

  // Main thread only.
  bool installed_ = false;
  ThreadHandle mainThread_;
  QMetaObject::Connection waitObserver_;

  // Shared by the main thread and the watching thread.
  std::mutex lock_;
  bool pingInFlight_ = false;
  double pingSentAt_ = 0;
  std::uint64_t pingSequence_ = 0;  // the ping in flight; an answer to an older one changes nothing
  bool sawModalRunLoop_ = false;

  // Watching thread only.
  std::optional<double> lastTick_;
  bool reported_ = false;
  bool followedUp_ = false;
  std::optional<std::string> reportPath_;

  // The watching thread itself.
  std::mutex threadLock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace watchdog
