// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The working copy of a corrective pass: the input raster's pixels copied into a new packed buffer (size rule
// of the pixel memory), changed in place and wrapped as the pass's result. Every pass works on red-first
// rasters of at least one pixel; anything else is left to the caller as it is. A raster handed over as the
// only owner of its pixels is worked on in its own buffer instead: a render holds one raster, not two, while
// a pass runs.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "raster/RasterImage.h"

namespace raster {

class PassCopy {
 public:
  // Nothing for an empty or blue-first image, or when no buffer can be had.
  static std::optional<PassCopy> of(const RasterImage& image);
  // The image's own buffer when the image is its pixels' only owner with packed rows (the image is then taken;
  // wrap gives it back changed), else as of(image), the image left untouched.
  static std::optional<PassCopy> of(RasterImage&& image);
  // Whether of(std::move(image)) works in the image's own buffer.
  static bool worksInPlace(const RasterImage& image);
  // A buffer of the image's size with undefined contents, for a pass that writes every pixel.
  static std::optional<PassCopy> blank(const RasterImage& image);

  PassCopy(PassCopy&& other) noexcept;
  PassCopy& operator=(PassCopy&&) = delete;
  ~PassCopy();

  std::uint8_t* pixels() { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t byteCount() const { return byteCount_; }

  // The buffer as a new image that owns it; nothing when it cannot be wrapped (the buffer is freed).
  std::optional<RasterImage> wrap() &&;

 private:
  PassCopy(std::uint8_t* pixels, std::size_t byteCount, int width, int height)
      : pixels_(pixels), byteCount_(byteCount), width_(width), height_(height) {}
  std::uint8_t* pixels_ = nullptr;
  std::size_t byteCount_ = 0;
  int width_ = 0;
  int height_ = 0;
  RasterImage inPlace_;  // the image whose buffer pixels_ is, when worked on in place; then pixels_ is not freed
};

}  // namespace raster
