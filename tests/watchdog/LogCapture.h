#pragma once
// Collects what the watchdog logs while the object lives (from any thread).

#include <mutex>
#include <string>
#include <vector>

#include <QtGlobal>

namespace watchdogtest {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Critical messages of the HangWatchdog category, in order.
  std::vector<std::string> critical() const;

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  mutable std::mutex lock_;
  std::vector<std::string> critical_;
  QtMessageHandler previous_;
};

}  // namespace watchdogtest
