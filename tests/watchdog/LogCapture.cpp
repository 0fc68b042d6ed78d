/*
 * Hooks the process-wide Qt message handler while a LogCapture lives. The handler is a static
 * function without an object, so it finds its target through an atomic pointer; the lock guards
 * the list, since messages may come from several threads.
 */
#include "LogCapture.h"

#include <atomic>
#include <cstring>

#include <QString>

namespace watchdogtest {
namespace {

std::atomic<LogCapture*> active{nullptr};

}  // namespace

LogCapture::LogCapture() {
  active = this;
  previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
  qInstallMessageHandler(previous_);
  active = nullptr;
}

std::vector<std::string> LogCapture::critical() const {
  std::lock_guard guard(lock_);
  return critical_;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  LogCapture* capture = active;
  if (!capture || type != QtCriticalMsg || !context.category || !std::strstr(context.category, ".HangWatchdog")) return;
  std::lock_guard guard(capture->lock_);
  capture->critical_.push_back(message.toStdString());
}

}  // namespace watchdogtest
