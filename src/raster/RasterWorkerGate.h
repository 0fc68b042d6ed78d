// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Shared by all page snapshots of one cached document copy: whether its second (worker) document has served
// a two-worker render yet. A primed worker document is cheap to use again; opening or first using one is not,
// which is what the memory projection weighs. The cache makes the gate unprimed; only the rasteriser primes it.

#include <mutex>

namespace raster {

class RasterWorkerGate {
 public:
  RasterWorkerGate() = default;
  RasterWorkerGate(const RasterWorkerGate&) = delete;
  RasterWorkerGate& operator=(const RasterWorkerGate&) = delete;

  bool isPrimed() const {
    std::lock_guard guard(lock);
    return primed;
  }
  void setPrimed() {
    std::lock_guard guard(lock);
    primed = true;
  }

  // For a caller that decides and primes in one step; `primed` is read and written only under `lock`.
  mutable std::mutex lock;
  bool primed = false;
};

}  // namespace raster
