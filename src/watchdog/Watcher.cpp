#include "watchdog/Watcher.h"

#include <pthread.h>

#include <chrono>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include "platform/core/Clock.h"
#include "platform/core/MainThread.h"
#include "watchdog/HangReporter.h"

namespace watchdog {
namespace {

// Qt runs posted work inside modal dialogs and menus too, so these waits rarely hold a ping; when they do
// (a nested loop that does not take posted events), the user is looking at the window, not at a hang.
bool mainLoopIsModal() {
  if (QThread::currentThread()->loopLevel() > 1) return true;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

}  // namespace

Watcher::Hooks Watcher::defaultHooks() {
  auto reporter = std::make_shared<HangReporter>();
  return Hooks{
      .now = core::uptimeSeconds,
      .postToMain = [](std::function<void()> work) { core::postToMain(QCoreApplication::instance(), std::move(work)); },
      .mainLoopIsModal = mainLoopIsModal,
      .reportStall =
          [reporter](const ThreadHandle& mainThread, bool followUp, double stallSeconds,
                     std::optional<std::string>& reportPath) {
            reporter->reportStall(mainThread, followUp, stallSeconds, reportPath);
          },
  };
}

std::shared_ptr<Watcher> Watcher::create(Hooks hooks, Timing timing) {
  return std::shared_ptr<Watcher>(new Watcher(std::move(hooks), timing));
}

Watcher::Watcher(Hooks hooks, Timing timing) : hooks_(std::move(hooks)), timing_(timing) {}

Watcher::~Watcher() {
  QObject::disconnect(waitObserver_);
  {
    std::lock_guard guard(threadLock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watcher::installWatcher() {
  if (installed_) return;
  installed_ = true;
  mainThread_ = ThreadHandle::current();

  std::weak_ptr<Watcher> weak = weak_from_this();
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    waitObserver_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [weak] {
      if (auto watcher = weak.lock()) watcher->noteRunLoopMode();
    });
  }
  thread_ = std::thread([this] { runTicks(); });
  sendPing(hooks_.now());
}

void Watcher::noteRunLoopMode() {
  if (!hooks_.mainLoopIsModal()) return;
  std::lock_guard guard(lock_);
  sawModalRunLoop_ = true;
}

void Watcher::sendPing(double now) {
  std::uint64_t sequence = 0;
  {
    std::lock_guard guard(lock_);
    if (pingInFlight_) return;
    pingInFlight_ = true;
    pingSentAt_ = now;
    sequence = ++pingSequence_;
  }
  hooks_.postToMain([weak = weak_from_this(), sequence] {
    if (auto watcher = weak.lock()) watcher->answerPing(sequence);
  });
}

void Watcher::answerPing(std::uint64_t sequence) {
  std::lock_guard guard(lock_);
  if (sequence != pingSequence_) return;
  pingInFlight_ = false;
  sawModalRunLoop_ = false;
}

void Watcher::watchdogTick() {
  const double now = hooks_.now();
  const bool suspended = lastTick_ && now - *lastTick_ > timing_.suspensionGap;
  lastTick_ = now;

  bool inFlight = false;
  double sentAt = 0;
  bool sawModal = false;
  {
    std::lock_guard guard(lock_);
    if (suspended) {
      pingInFlight_ = false;
      sawModalRunLoop_ = false;
    }
    inFlight = pingInFlight_;
    sentAt = pingSentAt_;
    sawModal = sawModalRunLoop_;
  }
  if (suspended) {
    // The whole process was held: the waiting ping says nothing about the main thread.
    resetStall(now);
    return;
  }
  if (inFlight) {
    const double waited = now - sentAt;
    if (waited < timing_.stallThreshold || sawModal) return;
    if (!reported_) {
      reported_ = true;
      reportAndNoteTime(false, waited);
    } else if (waited >= timing_.followUpThreshold && !followedUp_) {
      followedUp_ = true;
      reportAndNoteTime(true, waited);
    }
    return;
  }
  if (reported_) {
    resetStall(now);  // the reported stall has ended
    return;
  }
  sendPing(now);
}

void Watcher::reportAndNoteTime(bool followUp, double waited) {
  hooks_.reportStall(mainThread_, followUp, waited, reportPath_);
  // Writing a report may take seconds (symbol tables are read on first use); that time is the watcher's own,
  // and must not look like a gap in which the process was held.
  lastTick_ = hooks_.now();
}

void Watcher::resetStall(double now) {
  reported_ = false;
  followedUp_ = false;
  reportPath_.reset();
  sendPing(now);
}

void Watcher::runTicks() {
  pthread_setname_np(pthread_self(), "hangwatchdog");
  // steady_clock is CLOCK_MONOTONIC, as is core::uptimeSeconds(): setting the wall clock moves neither.
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timing_.tick));
  auto deadline = Clock::now() + interval;
  std::unique_lock guard(threadLock_);
  while (!wake_.wait_until(guard, deadline, [this] { return stopping_; })) {
    guard.unlock();
    watchdogTick();
    guard.lock();
    // After a long report, tick once more at once rather than catch up on every missed second.
    deadline = std::max(deadline + interval, Clock::now());
  }
}

}  // namespace watchdog
