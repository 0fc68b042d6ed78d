// Allocation and freeing of pixel buffers, with the record of which allocator each one came from.

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {
namespace {

struct PixelSets {
  std::mutex lock;
  std::unordered_set<std::uint8_t*> mappedPixels;
  std::unordered_set<std::uint8_t*> mallocedPixels;  // taken from the heap after a mapping failed
};

// Made once and never freed: images may be released by threads that outlive static destruction.
PixelSets& pixelSets() {
  static auto* sets = new PixelSets;
  return *sets;
}

std::atomic<bool> mappingFails{false};

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::uint8_t* mapAnonymous(std::size_t n) {
  if (mappingFails.load(std::memory_order_relaxed)) return nullptr;
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Pixel buffers are written whole soon after they are made: large pages take one fault where small
  // ones take hundreds. Only a hint; the mapping works without it.
  if (n >= kLargePage) madvise(p, n, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

std::uint8_t* allocatePixels(std::size_t byteCount) {
  const std::size_t n = std::max<std::size_t>(byteCount, 1);
  PixelSets& sets = pixelSets();
  if (std::uint8_t* mapped = mapAnonymous(n)) {
    std::lock_guard lock(sets.lock);
    sets.mappedPixels.insert(mapped);
    return mapped;
  }
  auto* heap = static_cast<std::uint8_t*>(std::malloc(n));
  if (!heap) return nullptr;
  std::lock_guard lock(sets.lock);
  sets.mallocedPixels.insert(heap);
  return heap;
}

std::uint8_t* allocateBySizeRule(std::size_t byteCount) {
  if (byteCount >= mappedBufferMinimum) return allocatePixels(byteCount);
  return static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(byteCount, 1)));
}

void freePixels(std::uint8_t* address, std::size_t byteCount) {
  if (!address) return;
  PixelSets& sets = pixelSets();
  bool wasMapped;
  {
    std::lock_guard lock(sets.lock);
    wasMapped = sets.mappedPixels.erase(address) > 0;
    // Heap buffers that callers took by the size rule were never recorded; erasing nothing is fine.
    if (!wasMapped) sets.mallocedPixels.erase(address);
  }
  if (wasMapped)
    munmap(address, std::max<std::size_t>(byteCount, 1));
  else
    std::free(address);
}

std::optional<std::size_t> pixelByteCount(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return std::nullopt;
  std::int64_t pixels, bytes;
  if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, std::int64_t{4}, &bytes))
    return std::nullopt;
  return static_cast<std::size_t>(bytes);
}

PixelSetSizes pixelSetSizes() {
  PixelSets& sets = pixelSets();
  std::lock_guard lock(sets.lock);
  return {sets.mappedPixels.size(), sets.mallocedPixels.size()};
}

void setMappingFailsForTesting(bool fails) {
  mappingFails.store(fails, std::memory_order_relaxed);
}

}  // namespace raster::RasterOwnedImage
