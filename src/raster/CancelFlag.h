#pragma once
// The cancellation flag of one render job, shared by everyone who holds the job: its queue slot, the render
// itself and, for thumbnails, the thumbnail store. Set once, never reset.
//
// An atomic flag rather than a flag behind a lock: a render polls it between steps from its worker threads,
// and the raster cache checks it while holding its own lock, so taking no lock here keeps lock order trivial.

#include <atomic>

namespace raster {

class CancelFlag {
 public:
  CancelFlag() = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  void cancel() { value_.store(true, std::memory_order_release); }
  bool isCancelled() const { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> value_{false};
};

}  // namespace raster
