// Allocation and freeing of pixel buffers, with the record of which allocator each one came from.

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "raster/LargePages.h"
#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {
namespace {

// A live buffer's length mapped (0 for a heap one) and its serial: each buffer made gets the next one.
struct LiveBuffer {
  std::size_t mappedLength = 0;
  std::uint64_t serial = 0;
};

using BufferSet = std::unordered_map<std::uint8_t*, LiveBuffer>;

struct PixelSets {
  std::mutex lock;
  BufferSet mappedPixels;
  BufferSet mallocedPixels;  // taken from the heap after a mapping failed
  std::uint64_t nextSerial = 0;
  std::uint64_t liveSum = 0;  // the live buffers' serials, each mixed, summed (wrapping)

  // Records a new buffer under the lock.
  void add(BufferSet& set, std::uint8_t* address, std::size_t mappedLength) {
    const LiveBuffer buffer{mappedLength, ++nextSerial};
    set.emplace(address, buffer);
    liveSum += mixed(buffer.serial);
  }
  void remove(BufferSet::iterator at, BufferSet& set) {
    liveSum -= mixed(at->second.serial);
    set.erase(at);
  }

  // Spread over all 64 bits (splitmix64's finaliser), so that no other set of live buffers gives the same sum
  // by chance.
  static std::uint64_t mixed(std::uint64_t serial) {
    serial = (serial ^ (serial >> 30)) * 0xbf58476d1ce4e5b9u;
    serial = (serial ^ (serial >> 27)) * 0x94d049bb133111ebu;
    return serial ^ (serial >> 31);
  }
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
    sets.add(sets.mappedPixels, mapped, length);
    return mapped;
  }
  auto* heap = static_cast<std::uint8_t*>(std::calloc(n, 1));  // zeroed like a mapping
  if (!heap) return nullptr;
  std::lock_guard lock(sets.lock);
  sets.add(sets.mallocedPixels, heap, 0);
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
      mappedBytes = mapped->second.mappedLength;
      sets.remove(mapped, sets.mappedPixels);
    } else if (const auto heap = sets.mallocedPixels.find(address); heap != sets.mallocedPixels.end()) {
      sets.remove(heap, sets.mallocedPixels);
    }  // else a heap buffer a caller took by the size rule: never recorded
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

std::uint64_t liveBuffersMark() {
  PixelSets& sets = pixelSets();
  std::lock_guard lock(sets.lock);
  return sets.liveSum;
}

void setMappingFailsForTesting(bool fails) {
  mappingFails.store(fails, std::memory_order_relaxed);
}

}  // namespace raster::RasterOwnedImage
