#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>
#include <mutex>

namespace core {

namespace {

// Work handed to the main thread. The hand-over goes through a queue under a std::mutex rather than through
// the captures of a Qt event: Qt's own locks are invisible to the thread sanitizer, which would otherwise see
// every capture written on one thread and read on the other as a race and hide the real ones. Each post
// wakes the poster once and each wake-up runs one item, in the order posted.
class MainPoster : public QObject {
  Q_OBJECT
 public:
  void post(QObject* owner, std::function<void()> fn) {
    // The wake-up is posted under the lock too, so no item is ever queued without its wake-up: a thread
    // that runs events until it sees nothing left to do cannot stop between the two.
    std::lock_guard guard(lock_);
    pending_.push_back({QPointer<QObject>(owner), std::move(fn)});
    QMetaObject::invokeMethod(this, "runOne", Qt::QueuedConnection);
  }

  Q_INVOKABLE void runOne() {
    Item item;
    {
      std::lock_guard guard(lock_);
      if (pending_.empty()) return;
      item = std::move(pending_.front());
      pending_.pop_front();
    }
    // Held weakly: once the owner is gone the work is dropped, not run against a dead object.
    if (item.owner) item.fn();
  }

 private:
  struct Item {
    QPointer<QObject> owner;
    std::function<void()> fn;
  };
  std::mutex lock_;
  std::deque<Item> pending_;
};

// Made on first use and moved to the main thread; never destroyed, as work may be posted until the end.
MainPoster* mainPoster(QCoreApplication* app) {
  static MainPoster* const poster = [app] {
    auto* made = new MainPoster;
    if (made->thread() != app->thread()) made->moveToThread(app->thread());
    return made;
  }();
  return poster;
}

}  // namespace

void postToMain(QObject* owner, std::function<void()> fn) {
  if (!owner || !fn) return;
  if (auto* app = QCoreApplication::instance()) {
    mainPoster(app)->post(owner, std::move(fn));
    return;
  }
  QMetaObject::invokeMethod(
      owner,
      [guard = QPointer<QObject>(owner), fn = std::move(fn)] {
        if (guard) fn();
      },
      Qt::QueuedConnection);
}

bool isMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

Debounce::Debounce(int delayMs, QObject* parent) : QObject(parent), timer_(this) {
  timer_.setSingleShot(true);
  timer_.setInterval(delayMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Taken out first so that the work may schedule the next item.
    auto fn = std::move(pending_);
    pending_ = nullptr;
    if (fn) fn();
  });
}

void Debounce::schedule(std::function<void()> fn) {
  pending_ = std::move(fn);
  timer_.start();
}

void Debounce::cancel() {
  timer_.stop();
  pending_ = nullptr;
}

bool Debounce::isPending() const {
  return timer_.isActive();
}

void Debounce::setDelay(int delayMs) {
  timer_.setInterval(delayMs);
}

}  // namespace core

#include "MainThread.moc"
