/*
 * Gives a corrective pass a writable buffer of four bytes a pixel, either newly allocated or taken
 * over from the image, and turns it back into an image. A non-null pixels_ means the buffer has
 * not been handed on; moving the object and wrap both clear it. The destructor then frees only a
 * new buffer that was never wrapped.
 */
#include "raster/PassCopy.h"

#include <cstring>
#include <utility>

#include "raster/RasterOwnedImage.h"

namespace raster {

std::optional<PassCopy> PassCopy::blank(const RasterImage& image) {
  if (image.isNull() || image.order() != gfx::PixelOrder::rgba) return std::nullopt;
  const std::optional<std::size_t> byteCount = RasterOwnedImage::pixelByteCount(image.width(), image.height());
  if (!byteCount || *byteCount == 0) return std::nullopt;
  std::uint8_t* pixels = RasterOwnedImage::allocateBySizeRule(*byteCount);
  if (!pixels) return std::nullopt;
  return PassCopy(pixels, *byteCount, image.width(), image.height());
}

std::optional<PassCopy> PassCopy::of(const RasterImage& image) {
  std::optional<PassCopy> copy = blank(image);
  if (!copy) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
  const std::uint8_t* source = image.bytes().data();
  // Goes row by row because source rows may be padded: at width 3 and 16 bytes per row, row 2 is
  // read from offset 32 and written to offset 24.
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(copy->pixels_ + y * rowBytes, source + static_cast<std::size_t>(y) * image.bytesPerRow(), rowBytes);
  }
  return copy;
}

bool PassCopy::worksInPlace(const RasterImage& image) {
  const std::optional<std::size_t> byteCount = RasterOwnedImage::pixelByteCount(image.width(), image.height());
  // A second owner would see its pixels change, and a pass may write all byteCount bytes, so the
  // buffer must hold that many.
  return image.pixels_ && image.pixels_.use_count() == 1 && image.order() == gfx::PixelOrder::rgba &&
         image.bytesPerRow() == image.width() * 4 && byteCount && *byteCount > 0 &&
         image.bytes().size() >= *byteCount;
}

std::optional<PassCopy> PassCopy::of(RasterImage&& image) {
  if (!worksInPlace(image)) return of(static_cast<const RasterImage&>(image));
  const std::size_t byteCount = *RasterOwnedImage::pixelByteCount(image.width(), image.height());
  // Only this image reaches the buffer, and it is moved here: writing through it changes no one else's pixels.
  auto* pixels = const_cast<std::uint8_t*>(image.bytes().data());
  PassCopy copy(pixels, byteCount, image.width(), image.height());
  // Keeps the owner alive while the pass writes, and tells the destructor not to free these
  // pixels.
  copy.inPlace_ = std::move(image);
  return copy;
}

PassCopy::PassCopy(PassCopy&& other) noexcept
    : pixels_(other.pixels_),
      byteCount_(other.byteCount_),
      width_(other.width_),
      height_(other.height_),
      inPlace_(std::move(other.inPlace_)) {
  other.pixels_ = nullptr;
}

PassCopy::~PassCopy() {
  // freePixels finds out by address whether to unmap or free.
  if (pixels_ && inPlace_.isNull()) RasterOwnedImage::freePixels(pixels_, byteCount_);
}

std::optional<RasterImage> PassCopy::wrap() && {
  std::uint8_t* pixels = pixels_;
  // Cleared before inPlace_ is moved out, or the destructor could free pixels the returned image
  // owns.
  pixels_ = nullptr;
  if (!inPlace_.isNull()) return std::move(inPlace_);
  return RasterOwnedImage::wrapPixels(pixels, byteCount_, width_, height_, gfx::PixelOrder::rgba);
}

}  // namespace raster
