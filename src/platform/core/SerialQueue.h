#pragma once
// One named worker thread that runs jobs first in, first out, one at a time.
//
// stop() drops the jobs still queued, waits for the running one to finish and joins the thread; jobs handed
// in afterwards are dropped. The destructor stops the queue. Any thread may enqueue; stop() must not be
// called from a job of the same queue.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace core {

class SerialQueue {
 public:
  explicit SerialQueue(std::string name);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // False when the queue is stopped (the job is dropped).
  bool enqueue(std::function<void()> job);
  void stop();
  bool isStopped() const;
  // True on the queue's own thread.
  bool isCurrent() const;
  const std::string& name() const { return name_; }

 private:
  void run();

  const std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace core
