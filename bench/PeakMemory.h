#pragma once
// The process's memory as the benchmarks report it: Pss and RSS in MiB from /proc/self/smaps_rollup, and the
// highest readings taken while something runs (read every 2 ms from another thread, so that short-lived
// working memory counts too).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace benchmemory {

struct Memory {
  double pss = 0;
  double rss = 0;
};

inline Memory memoryNow() {
  Memory memory;
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string name;
    double kib = 0;
    if (!(fields >> name >> kib)) continue;  // the header line names the range, not a figure
    if (name == "Pss:") memory.pss = kib / 1024;
    if (name == "Rss:") memory.rss = kib / 1024;
  }
  return memory;
}

// The highest readings seen, taken from any thread.
class PeakMemory {
 public:
  void note(const Memory& now) {
    std::lock_guard guard(lock_);
    peak_.pss = std::max(peak_.pss, now.pss);
    peak_.rss = std::max(peak_.rss, now.rss);
  }
  Memory peak() const {
    std::lock_guard guard(lock_);
    return peak_;
  }

 private:
  mutable std::mutex lock_;
  Memory peak_;
};

// Reads the memory every 2 ms while alive.
class MemorySampler {
 public:
  explicit MemorySampler(PeakMemory& peak)
      : thread_([this, &peak] {
          while (!stop_) {
            peak.note(memoryNow());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~MemorySampler() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace benchmemory
