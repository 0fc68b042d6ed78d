#pragma once
// Memory-pressure events for caches that should let go of memory: warning and critical, each delivered once
// per rise into that level on the main thread, never again while the level holds.
//
// Linux stand-in. Where the kernel lets us, two PSI triggers are set on the memory pressure file of our
// cgroup (memory.pressure) or of the whole system (/proc/pressure/memory) and watched with socket notifiers;
// elsewhere /proc/meminfo is polled once a second. The policy (which reading is which level) is written down
// with levelFromMeminfo() and the trigger strings below. feed() takes one reading directly, for tests.

#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

class QSocketNotifier;
class QTimer;

namespace core {

enum class MemoryPressure { normal, warning, critical };

class MemoryPressureSource : public QObject {
  Q_OBJECT
 public:
  enum class Watch { system, none };
  enum class Mode { psiTriggers, polling, fedOnly };

  // PSI triggers, as written to the pressure file (kernel format: kind, stall µs, window µs). Windows are
  // whole multiples of 2 s, which is what the kernel allows an unprivileged process.
  // Warning: some task stalled on memory for 150 ms of a 2 s window (7.5 %): reclaim is getting in the way.
  static constexpr const char* kWarningTrigger = "some 150000 2000000";
  // Critical: every task stalled at once for 100 ms of a 2 s window (5 %): the machine is thrashing.
  static constexpr const char* kCriticalTrigger = "full 100000 2000000";
  // A triggered level holds until no trigger of that level fired for this long.
  static constexpr double kTriggerHoldSeconds = 10.0;
  static constexpr int kPollIntervalMs = 1000;

  explicit MemoryPressureSource(Watch watch = Watch::system, QObject* parent = nullptr);
  ~MemoryPressureSource() override;

  // One reading of the current level; emits pressure() when it rises above the previous reading.
  void feed(MemoryPressure reading);
  MemoryPressure level() const { return level_; }
  Mode mode() const { return mode_; }
  // The pressure file the triggers are set on, or why the source polls.
  const QString& description() const { return description_; }

  // Polling policy: below 10 % of MemTotal available is a warning, below 5 % critical; nothing when the
  // text lacks either figure.
  static std::optional<MemoryPressure> levelFromMeminfo(std::string_view meminfo);

 signals:
  void pressure(core::MemoryPressure level);  // warning or critical

 private:
  bool setTriggers(const QString& path, QString* why);
  void startPolling(const QString& why);
  void pollMeminfo();
  void triggerFired(MemoryPressure level);
  void settleTriggers();

  MemoryPressure level_ = MemoryPressure::normal;
  Mode mode_ = Mode::fedOnly;
  QString description_;
  std::array<int, 2> triggerFds_{-1, -1};  // warning, critical
  std::array<double, 2> lastFired_{-1e300, -1e300};
  std::array<QSocketNotifier*, 2> notifiers_{nullptr, nullptr};
  QTimer* timer_ = nullptr;
};

}  // namespace core
