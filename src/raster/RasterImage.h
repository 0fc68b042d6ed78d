#pragma once
// A finished raster: width x height pixels of 4 bytes, read-only, in a buffer the image owns. Copies share the
// buffer; the last copy to go frees it through RasterOwnedImage::releasePixels, on whichever thread that is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <QImage>

#include "platform/gfx/Pixmap.h"

namespace raster {

class RasterImage;
class PassCopy;
namespace RasterOwnedImage {
struct OwnedPixels;
std::optional<RasterImage> wrapPixels(std::uint8_t* address, std::size_t byteCount, std::int64_t width,
                                      std::int64_t height, gfx::PixelOrder order);
}  // namespace RasterOwnedImage
namespace PageRasterizer {
class CoveragePixels;
std::optional<RasterImage> coverageImage(CoveragePixels pixels, std::int64_t width, std::int64_t height);
}  // namespace PageRasterizer

class RasterImage {
 public:
  RasterImage() = default;  // no image: 0 x 0

  bool isNull() const { return !pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::int64_t bytesPerRow() const { return bytesPerRow_; }
  gfx::PixelOrder order() const { return order_; }
  std::span<const std::uint8_t> bytes() const;
  // Whether both images are over the same buffer (a copy of one image, or the same empty image).
  bool sharesPixelsWith(const RasterImage& other) const { return pixels_ == other.pixels_; }

  // The pixels as a read-only QImage without a copy (RGBA8888 or, blue-first, ARGB32, both premultiplied);
  // the QImage keeps them alive. A null QImage for no image.
  QImage image() const;

 private:
  friend std::optional<RasterImage> RasterOwnedImage::wrapPixels(std::uint8_t*, std::size_t, std::int64_t,
                                                                 std::int64_t, gfx::PixelOrder);
  friend std::optional<RasterImage> PageRasterizer::coverageImage(PageRasterizer::CoveragePixels, std::int64_t,
                                                                  std::int64_t);
  friend class PassCopy;  // changes the pixels of an image that is their only owner
  std::shared_ptr<const RasterOwnedImage::OwnedPixels> pixels_;
  int width_ = 0;
  int height_ = 0;
  std::int64_t bytesPerRow_ = 0;
  gfx::PixelOrder order_ = gfx::PixelOrder::rgba;
};

}  // namespace raster
