/*
 * Runs queued jobs on a small pool of threads. enqueue and run share the queue and the idle count
 * under one mutex, and stop ends the pool by setting a flag that both check.
 */
#include "platform/ui/DrawingWorkers.h"

#include <algorithm>

namespace ui {

std::size_t DrawingWorkers::defaultThreadCount() {
  // May be 0 when the number is unknown; the result is then 1.
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::max<std::size_t>(1, cores > 1 ? cores - 1 : 1);
}

DrawingWorkers::DrawingWorkers() : threadCount_(defaultThreadCount()) {}

DrawingWorkers::~DrawingWorkers() { stop(); }

bool DrawingWorkers::enqueue(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  jobs_.push_back(std::move(job));
  // Threads start as work comes, up to the limit: a view that is never shown costs none.
  if (threads_.size() < threadCount_ && idle_ < jobs_.size()) threads_.emplace_back([this] { run(); });
  wake_.notify_one();
  return true;
}

void DrawingWorkers::stop() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
    threads.swap(threads_);
  }
  // The lock is released by now: workers need it to wake and return, so joining under it would
  // hang.
  wake_.notify_all();
  dropped.clear();
  for (auto& thread : threads) thread.join();
}

void DrawingWorkers::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      // The wait ends with an empty queue only when stopping.
      if (jobs_.empty()) return;  // stopping
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace ui
