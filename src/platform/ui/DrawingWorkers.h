#pragma once
// The page view's worker threads: at most one fewer than the machine's cores, at least one, started on
// first use. Jobs run first in, first out. A job that is no longer wanted is not taken out of the queue: it
// sees its own cancel when it starts and returns at once.
//
// stop() drops the jobs still queued (on the calling thread), waits for the running ones and joins the
// threads; jobs handed in afterwards are dropped. The destructor stops. Any thread may enqueue; stop() must
// not be called from a job.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

class DrawingWorkers {
 public:
  DrawingWorkers();
  ~DrawingWorkers();
  DrawingWorkers(const DrawingWorkers&) = delete;
  DrawingWorkers& operator=(const DrawingWorkers&) = delete;

  // False when stopped (the job is dropped).
  bool enqueue(std::function<void()> job);
  void stop();
  std::size_t threadCount() const { return threadCount_; }

  // Cores minus one, at least one.
  static std::size_t defaultThreadCount();

 private:
  void run();

  const std::size_t threadCount_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // threads waiting for a job
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ui
