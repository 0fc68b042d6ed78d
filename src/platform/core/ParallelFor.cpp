#include "platform/core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace core {
namespace {

// One parallelFor call. Threads claim indices from `next`; the caller waits until `finished` reaches n.
struct Loop {
  Loop(std::size_t count, const std::function<void(std::size_t)>& fn) : n(count), body(fn) {}

  const std::size_t n;
  const std::function<void(std::size_t)>& body;  // the caller's, alive until the caller returns
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};

  std::mutex mutex;
  std::condition_variable allDone;
  std::size_t finished = 0;         // under mutex
  std::exception_ptr firstError;    // under mutex

  // Runs claimed iterations until none are left. Returns once this thread has no more to do.
  void work() {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      std::exception_ptr error;
      if (!failed.load(std::memory_order_relaxed)) {
        try {
          body(i);
        } catch (...) {
          error = std::current_exception();
          failed.store(true, std::memory_order_relaxed);
        }
      }
      std::lock_guard lock(mutex);
      if (error && !firstError) firstError = error;
      if (++finished == n) allDone.notify_all();
    }
  }
};

// Wakes only as many idle workers as a loop can use besides its caller, the most recently idle first, so that
// small loops keep running on the same few threads. Each thread that allocates gets a heap arena of its own,
// which keeps what the thread freed (MuPDF's working memory of a band: most of 1 MiB); waking every worker for
// every loop spread that over all of them.
class Pool {
 public:
  Pool() {
    const std::size_t count = std::max<std::size_t>(4, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }

  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (Sleeper* sleeper : idle_) sleeper->wake.notify_one();
    }
    for (auto& thread : threads_) thread.join();
  }

  std::size_t size() const { return threads_.size(); }

  void offer(const std::shared_ptr<Loop>& loop) {
    std::lock_guard lock(mutex_);
    loops_.push_back(loop);
    for (std::size_t helpers = 1; helpers < loop->n && !idle_.empty(); ++helpers) {
      Sleeper* sleeper = idle_.back();
      idle_.pop_back();
      sleeper->woken = true;
      sleeper->wake.notify_one();
    }
  }

  // Called once a loop has no indices left to hand out, so idle workers stop picking it up.
  void withdraw(const std::shared_ptr<Loop>& loop) {
    std::lock_guard lock(mutex_);
    std::erase(loops_, loop);
  }

 private:
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;  // under mutex_
  };

  void run() {
    Sleeper self;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!stopping_ && !loops_.empty()) {
        const std::shared_ptr<Loop> loop = loops_.front();
        lock.unlock();
        loop->work();
        lock.lock();
        std::erase(loops_, loop);
      }
      if (stopping_) return;
      self.woken = false;
      idle_.push_back(&self);
      self.wake.wait(lock, [&] { return self.woken || stopping_; });
    }
  }

  std::mutex mutex_;
  std::deque<std::shared_ptr<Loop>> loops_;  // loops that may still have indices to claim
  std::vector<Sleeper*> idle_;               // waiting workers, the most recently idle last
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

Pool& pool() {
  static Pool instance;
  return instance;
}

}  // namespace

void parallelFor(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (n == 0) return;
  auto loop = std::make_shared<Loop>(n, body);
  if (n > 1) pool().offer(loop);
  loop->work();
  if (n > 1) pool().withdraw(loop);
  std::unique_lock lock(loop->mutex);
  loop->allDone.wait(lock, [&] { return loop->finished == n; });
  if (loop->firstError) std::rethrow_exception(loop->firstError);
}

std::size_t parallelForWorkerCount() {
  return pool().size();
}

}  // namespace core
