// Allocation and freeing of pixel buffers, with the record of which allocator each one came from.

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "raster/LargePages.h"
#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {
namespace {

struct PixelSets {
  std::mutex lock;
  std::unordered_map<std::uint8_t*, std::size_t> mappedPixels;  // with the length mapped
  std::unordered_set<std::uint8_t*> mallocedPixels;  // taken from the heap after a mapping failed
};

// Made once and never freed: images may be released by threads that outlive static destruction.
PixelSets& pixelSets() {
  static auto* sets = new PixelSets;
  return *sets;
}

std::atomic<bool> mappingFails{false};

// Whole large pages when they add at most a sixteenth: another length gets small pages at either end (here a
// fresh 2 MiB in small pages took 7 ms, in one large page 0.2 ms).
std::size_t mappedLength(std::size_t n) {
  const std::size_t whole = n < kLargePageBytes ? kLargePageBytes : wholeLargePages(n);
  return whole - n <= n / 16 ? whole : n;
}

std::uint8_t* mapAnonymous(std::size_t length) {
  if (mappingFails.load(std::memory_order_relaxed)) return nullptr;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Pixel buffers are written whole soon after they are made: large pages take one fault where small
  // ones take hundreds. Only a hint; the mapping works without it.
  if (length >= kLargePageBytes) madvise(p, length, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

std::uint8_t* allocatePixels(std::size_t byteCount) {
  const std::size_t n = std::max<std::size_t>(byteCount, 1);
  PixelSets& sets = pixelSets();
  const std::size_t length = mappedLength(n);
  if (std::uint8_t* mapped = mapAnonymous(length)) {
    std::lock_guard lock(sets.lock);
    sets.mappedPixels.emplace(mapped, length);
    return mapped;
  }
  auto* heap = static_cast<std::uint8_t*>(std::calloc(n, 1));  // zeroed like a mapping
  if (!heap) return nullptr;
  std::lock_guard lock(sets.lock);
  sets.mallocedPixels.insert(heap);
  return heap;
}

std::uint8_t* allocateBySizeRule(std::size_t byteCount) {
  if (byteCount >= mappedBufferMinimum) return allocatePixels(byteCount);
  return static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(byteCount, 1)));
}

// A mapping is unmapped by the length recorded for it, which may exceed the byte count asked for.
void freePixels(std::uint8_t* address, std::size_t /*byteCount*/) {
  if (!address) return;
  PixelSets& sets = pixelSets();
  std::size_t mappedBytes = 0;
  {
    std::lock_guard lock(sets.lock);
    if (const auto mapped = sets.mappedPixels.find(address); mapped != sets.mappedPixels.end()) {
      mappedBytes = mapped->second;
      sets.mappedPixels.erase(mapped);
    } else {
      // Heap buffers that callers took by the size rule were never recorded; erasing nothing is fine.
      sets.mallocedPixels.erase(address);
    }
  }
  if (mappedBytes > 0)
    munmap(address, mappedBytes);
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
