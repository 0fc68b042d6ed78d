/*
 * Moves a raw pixel buffer into a reference-counted RasterImage, keeping one owner throughout,
 * whose destructor frees it.
 */
#include "raster/CoveragePixels.h"

#include <memory>
#include <utility>

#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {

CoveragePixels::~CoveragePixels() {
  if (pointer_) RasterOwnedImage::freePixels(pointer_, count_);
}

// The source is left null, so its destructor frees nothing.
CoveragePixels::CoveragePixels(CoveragePixels&& other) noexcept
    : pointer_(std::exchange(other.pointer_, nullptr)), count_(std::exchange(other.count_, 0)) {}

std::optional<RasterImage> coverageImage(CoveragePixels pixels, std::int64_t width, std::int64_t height) {
  // On this return the by-value parameter is destroyed, which frees the buffer.
  if (!pixels.pointer() || !RasterOwnedImage::fitsImage(pixels.count(), width, height)) return std::nullopt;
  // The image's view of the pixels lives in the same block as their owner.
  struct Held {
    CoveragePixels owner;
    RasterOwnedImage::OwnedPixels view;
  };
  auto held = std::make_shared<Held>(Held{std::move(pixels), {nullptr, 0}});
  held->view = {held->owner.pointer(), static_cast<std::int64_t>(held->owner.count())};
  RasterImage image;
  // This aliasing pointer shares held's count: it points at the view, yet keeps the owner alive
  // until the last image copy goes.
  image.pixels_ = std::shared_ptr<const RasterOwnedImage::OwnedPixels>(held, &held->view);
  image.width_ = static_cast<int>(width);
  image.height_ = static_cast<int>(height);
  image.bytesPerRow_ = width * 4;
  image.order_ = gfx::PixelOrder::rgba;
  return image;
}

}  // namespace raster::PageRasterizer
