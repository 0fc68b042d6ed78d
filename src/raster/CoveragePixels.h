// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The pixels behind a coverage image: a buffer from the rasteriser's allocator, freed when the last copy of
// the image goes. Unlike the raster cache's images these are not counted as display bitmaps.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "raster/RasterImage.h"

namespace raster::PageRasterizer {

class CoveragePixels {
 public:
  CoveragePixels(std::uint8_t* pointer, std::size_t count) : pointer_(pointer), count_(count) {}
  ~CoveragePixels();
  CoveragePixels(CoveragePixels&& other) noexcept;
  CoveragePixels& operator=(CoveragePixels&&) = delete;
  CoveragePixels(const CoveragePixels&) = delete;
  CoveragePixels& operator=(const CoveragePixels&) = delete;

  std::uint8_t* pointer() const { return pointer_; }
  std::size_t count() const { return count_; }

 private:
  std::uint8_t* pointer_ = nullptr;
  std::size_t count_ = 0;
};

// An RGBA image of width x height over the pixels, which it then owns; nothing (the pixels freed) when they
// cannot be wrapped.
std::optional<RasterImage> coverageImage(CoveragePixels pixels, std::int64_t width, std::int64_t height);

}  // namespace raster::PageRasterizer
