#pragma once
// The process's one hang watchdog.

#include <memory>

namespace watchdog {

class Watcher;

namespace MainThreadWatchdog {

// Starts the watchdog; its pings are answered once the main event loop runs. Later calls do nothing. From
// another thread the start is queued on the main thread.
void startWatchdog();

// The process's watcher, made on first use and kept for the life of the process.
const std::shared_ptr<Watcher>& sharedWatcher();

}  // namespace MainThreadWatchdog
}  // namespace watchdog
