// The one scratch buffer kept between renders, so that each pass does not map and unmap a large buffer anew.

#include <mutex>

#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {
namespace {

struct ScratchCache {
  std::mutex lock;
  Scratch cached;  // address nullptr and capacity 0 when none is kept
  std::uint64_t reuses = 0;  // times the kept buffer was handed out
};

ScratchCache& scratchCache() {
  static auto* cache = new ScratchCache;  // never freed, like the pixel sets it frees into
  return *cache;
}

}  // namespace

Scratch takeScratch(std::size_t byteCount) {
  ScratchCache& cache = scratchCache();
  std::lock_guard lock(cache.lock);
  if (cache.cached.address && cache.cached.capacity >= byteCount) {
    Scratch handed = cache.cached;
    handed.zeroed = false;  // it holds what its last user left
    cache.cached = {};
    ++cache.reuses;
    return handed;
  }
  const std::size_t n = std::max<std::size_t>(byteCount, 1);
  std::uint8_t* fresh = allocateBySizeRule(n);
  return {fresh, fresh ? n : 0, fresh && n >= mappedBufferMinimum};
}

void giveScratch(Scratch scratch) {
  if (!scratch.address) return;
  ScratchCache& cache = scratchCache();
  std::lock_guard lock(cache.lock);
  if (scratch.capacity > scratchCapacityMaximum) {
    freePixels(scratch.address, scratch.capacity);
    return;
  }
  if (!cache.cached.address) {
    cache.cached = scratch;
    return;
  }
  // The larger one stays; the one given back wins a tie.
  if (scratch.capacity < cache.cached.capacity) {
    freePixels(scratch.address, scratch.capacity);
  } else {
    freePixels(cache.cached.address, cache.cached.capacity);
    cache.cached = scratch;
  }
}

bool releaseScratch() {
  ScratchCache& cache = scratchCache();
  Scratch taken;
  {
    std::lock_guard lock(cache.lock);
    taken = cache.cached;
    cache.cached = {};
  }
  if (!taken.address) return false;
  freePixels(taken.address, taken.capacity);
  return true;
}

PixelMemoryMark pixelMemoryMark() {
  ScratchCache& cache = scratchCache();
  std::lock_guard lock(cache.lock);
  // Read under the scratch lock (which may hold the pixel sets' lock): no buffer handed out or given back
  // meanwhile can split the two.
  return {liveBuffersMark(), cache.reuses};
}

}  // namespace raster::RasterOwnedImage
