// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Sizes of large buffers rounded up to whole large pages. The system places an anonymous mapping whose size is
// a whole number of large pages on a large-page boundary, so such a buffer is backed by large pages throughout:
// each takes one fault where small pages take hundreds, and a fault is costly, most of all on virtual machines.

#include <cstddef>

namespace raster {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// byteCount rounded up to whole large pages from one large page on; smaller counts (and counts so large that
// rounding would overflow) as they are.
constexpr std::size_t wholeLargePages(std::size_t byteCount) {
  if (byteCount < kLargePageBytes || byteCount > ~std::size_t{0} - kLargePageBytes) return byteCount;
  return (byteCount + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
}

static_assert(wholeLargePages(1000) == 1000 && wholeLargePages(kLargePageBytes) == kLargePageBytes &&
              wholeLargePages(kLargePageBytes + 1) == 2 * kLargePageBytes);

}  // namespace raster
