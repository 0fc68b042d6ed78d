#include "raster/CoveragePixels.h"

#include <limits>
#include <memory>
#include <utility>

#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {

CoveragePixels::~CoveragePixels() {
  if (pointer_) RasterOwnedImage::freePixels(pointer_, count_);
}

CoveragePixels::CoveragePixels(CoveragePixels&& other) noexcept
    : pointer_(std::exchange(other.pointer_, nullptr)), count_(std::exchange(other.count_, 0)) {}

std::optional<RasterImage> coverageImage(CoveragePixels pixels, std::int64_t width, std::int64_t height) {
  const std::optional<std::size_t> needed = RasterOwnedImage::pixelByteCount(width, height);
  constexpr std::int64_t maxSide = std::numeric_limits<int>::max() / 4;  // QImage's row bytes are ints
  if (!pixels.pointer() || width < 1 || height < 1 || width > maxSide || height > maxSide || !needed ||
      pixels.count() < *needed)
    return std::nullopt;
  // The image's view of the pixels lives in the same block as their owner.
  struct Held {
    CoveragePixels owner;
    RasterOwnedImage::OwnedPixels view;
  };
  auto held = std::make_shared<Held>(
      Held{std::move(pixels), {nullptr, 0}});
  held->view = {held->owner.pointer(), static_cast<std::int64_t>(held->owner.count())};
  RasterImage image;
  image.pixels_ = std::shared_ptr<const RasterOwnedImage::OwnedPixels>(held, &held->view);
  image.width_ = static_cast<int>(width);
  image.height_ = static_cast<int>(height);
  image.bytesPerRow_ = width * 4;
  image.order_ = gfx::PixelOrder::rgba;
  return image;
}

}  // namespace raster::PageRasterizer
