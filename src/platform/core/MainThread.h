#pragma once
// Deferred work on the main (GUI) thread. Work holds its owner weakly: once the owner is gone it is dropped.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace core {

// Queues `fn` to run on the main thread's event loop on a later turn, from any thread.
// Dropped when `owner` is destroyed before it runs. `owner` must live on the main thread.
void postToMain(QObject* owner, std::function<void()> fn);
// True on the thread that runs the QCoreApplication.
bool isMainThread();

// One pending item per purpose: schedule() replaces what is pending and restarts the delay.
class Debounce : public QObject {
  Q_OBJECT
 public:
  explicit Debounce(int delayMs, QObject* parent = nullptr);
  void schedule(std::function<void()> fn);
  void cancel();
  bool isPending() const;
  void setDelay(int delayMs);

 private:
  QTimer timer_;
  std::function<void()> pending_;
};

}  // namespace core
