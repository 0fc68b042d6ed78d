/*
 * Turns kernel memory readings into a level and signals when that level rises. Construction tries
 * triggers on the cgroup's file, then on the system-wide one, and falls back to a polling timer.
 * With triggers, a firing raises the level at once and starts a timer that lowers it after the
 * firings stop; with polling, each readable tick sets it from /proc/meminfo. Both ways end in
 * feed(), which compares with the level stored before.
 */
#include "platform/core/MemoryPressureSource.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MemoryFigures.h"

namespace core {

namespace {

// The memory pressure file of our own cgroup (cgroup v2 mounted at /sys/fs/cgroup), when there is one.
QString cgroupPressurePath() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    // The cgroup v2 line reads like "0::/user.slice"; substr(3) keeps the leading slash, so the
    // format below has none before %1.
    if (line.rfind("0::", 0) != 0) continue;
    return QStringLiteral("/sys/fs/cgroup%1/memory.pressure").arg(QString::fromStdString(line.substr(3)));
  }
  return {};
}

// The caller owns the returned descriptor and must keep it open, since closing it removes the
// trigger.
int openTrigger(const QString& path, const char* trigger, QString* why) {
  const QByteArray file = QFile::encodeName(path);
  const int fd = ::open(file.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
  }
  // The kernel wants the trigger with its terminating zero.
  if (::write(fd, trigger, std::strlen(trigger) + 1) < 0) {
    *why = QStringLiteral("%1: trigger refused: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

MemoryPressureSource::MemoryPressureSource(Watch watch, QObject* parent) : QObject(parent) {
  if (watch == Watch::none) return;
  QString why;
  const QString cgroup = cgroupPressurePath();
  if (!cgroup.isEmpty() && QFile::exists(cgroup) && setTriggers(cgroup, &why)) return;
  if (setTriggers(QStringLiteral("/proc/pressure/memory"), &why)) return;
  startPolling(why);
}

MemoryPressureSource::~MemoryPressureSource() {
  for (int fd : triggerFds_) {
    if (fd >= 0) ::close(fd);
  }
}

bool MemoryPressureSource::setTriggers(const QString& path, QString* why) {
  const int warning = openTrigger(path, kWarningTrigger, why);
  if (warning < 0) return false;
  // Members are set only once both triggers are open, so a failed try leaves the object ready for
  // the next path.
  const int critical = openTrigger(path, kCriticalTrigger, why);
  if (critical < 0) {
    ::close(warning);
    return false;
  }
  triggerFds_ = {warning, critical};
  const MemoryPressure levels[2] = {MemoryPressure::warning, MemoryPressure::critical};
  for (int i = 0; i < 2; ++i) {
    // The kernel reports a PSI event as POLLPRI, which Qt delivers through the Exception type, not
    // Read.
    notifiers_[i] = new QSocketNotifier(triggerFds_[i], QSocketNotifier::Exception, this);
    connect(notifiers_[i], &QSocketNotifier::activated, this, [this, level = levels[i]] { triggerFired(level); });
  }
  // Left stopped here: triggerFired() starts it and settleTriggers() stops it at normal, so
  // nothing ticks without pressure.
  timer_ = new QTimer(this);
  timer_->setInterval(kPollIntervalMs);
  connect(timer_, &QTimer::timeout, this, &MemoryPressureSource::settleTriggers);
  mode_ = Mode::psiTriggers;
  description_ = path;
  qCInfo(lcRasterMemory, "memory pressure from PSI triggers on %s", qUtf8Printable(path));
  return true;
}

void MemoryPressureSource::startPolling(const QString& why) {
  timer_ = new QTimer(this);
  timer_->setInterval(kPollIntervalMs);
  connect(timer_, &QTimer::timeout, this, &MemoryPressureSource::pollMeminfo);
  timer_->start();
  mode_ = Mode::polling;
  description_ = why;
  qCInfo(lcRasterMemory, "memory pressure polled from /proc/meminfo: no PSI trigger (%s)", qUtf8Printable(why));
}

void MemoryPressureSource::feed(MemoryPressure reading) {
  // Relies on the enum's order. A fall is stored without a signal, so critical, warning, critical
  // signals critical twice.
  const bool rise = reading > level_;
  level_ = reading;
  if (rise) emit pressure(reading);
}

void MemoryPressureSource::pollMeminfo() {
  std::ifstream in("/proc/meminfo");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (const auto reading = levelFromMeminfo(text)) feed(*reading);
}

void MemoryPressureSource::triggerFired(MemoryPressure level) {
  // Recorded even when the level does not rise, as each firing prolongs the hold.
  lastFired_[level == MemoryPressure::critical ? 1 : 0] = uptimeSeconds();
  if (level > level_) feed(level);
  if (!timer_->isActive()) timer_->start();
}

void MemoryPressureSource::settleTriggers() {
  // PSI says when stalls start, never when they end: a level holds while its trigger keeps firing.
  const double now = uptimeSeconds();
  MemoryPressure reading = MemoryPressure::normal;
  // Critical is tested first: if it last fired 11 s ago and warning 4 s ago, the level drops to
  // warning.
  if (now - lastFired_[1] < kTriggerHoldSeconds) reading = MemoryPressure::critical;
  else if (now - lastFired_[0] < kTriggerHoldSeconds) reading = MemoryPressure::warning;
  feed(reading);
  if (reading == MemoryPressure::normal) timer_->stop();
}

std::optional<MemoryPressure> MemoryPressureSource::levelFromMeminfo(std::string_view meminfo) {
  const auto total = procKilobyteField(meminfo, "MemTotal");
  const auto available = procKilobyteField(meminfo, "MemAvailable");
  if (!total || !available || *total <= 0) return std::nullopt;
  // Multiplying avoids the rounding of an integer division: with a total of 16000, 799 available
  // is critical and 800 only a warning.
  if (*available * 20 < *total) return MemoryPressure::critical;
  if (*available * 10 < *total) return MemoryPressure::warning;
  return MemoryPressure::normal;
}

}  // namespace core
