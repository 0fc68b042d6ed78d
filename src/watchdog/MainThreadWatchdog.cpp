#include "watchdog/MainThreadWatchdog.h"

#include <QCoreApplication>

#include "platform/core/MainThread.h"
#include "watchdog/Watcher.h"

namespace watchdog::MainThreadWatchdog {

const std::shared_ptr<Watcher>& sharedWatcher() {
  // Never destroyed: its thread may be writing a report while the process exits.
  static const auto* watcher =
      new std::shared_ptr<Watcher>(Watcher::create(Watcher::defaultHooks(), Watcher::Timing{}));
  return *watcher;
}

void startWatchdog() {
  if (core::isMainThread()) {
    sharedWatcher()->installWatcher();
  } else {
    core::postToMain(QCoreApplication::instance(), [] { sharedWatcher()->installWatcher(); });
  }
}

}  // namespace watchdog::MainThreadWatchdog
