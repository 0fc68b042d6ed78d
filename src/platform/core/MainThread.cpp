#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace core {

void postToMain(QObject* owner, std::function<void()> fn) {
  if (!owner || !fn) return;
  // Held weakly: once the owner is gone the work is dropped, not run against a dead object.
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
