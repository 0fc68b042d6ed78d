// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Paper white in RGBA rasters, tested four pixels at a time: the passes that leave white pixels as they are
// pass over most of a page this way.

#include <cstdint>
#include <cstring>

namespace raster {

// Whether the four RGBA pixels from `pixels` are all opaque white.
inline bool isWhiteRun(const std::uint8_t* pixels) {
  std::uint64_t half[2];
  std::memcpy(half, pixels, sizeof half);
  return (half[0] & half[1]) == ~std::uint64_t{0};
}

}  // namespace raster
