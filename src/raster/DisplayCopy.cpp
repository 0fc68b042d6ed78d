// The copy of a finished raster that the raster cache keeps: blue first, so Qt paints it without converting.

#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {

// Hands back the input itself when it is null or already blue first, has no usable byte count, or
// its copy cannot be allocated or wrapped, so a result's order() may still be red first.
RasterImage displayCopy(const RasterImage& image) {
  if (image.isNull() || image.order() == gfx::PixelOrder::bgra) return image;
  const std::optional<std::size_t> byteCount = pixelByteCount(image.width(), image.height());
  if (!byteCount || *byteCount == 0) return image;
  const std::span<const std::uint8_t> source = image.bytes();
  std::uint8_t* copy = allocateBySizeRule(*byteCount);
  if (!copy) return image;
  const std::size_t width = static_cast<std::size_t>(image.width());
  const std::size_t sourceRow = static_cast<std::size_t>(image.bytesPerRow());
  // Source rows can be longer than their pixels, so they are stepped by bytesPerRow, while the
  // copy is packed at width x 4. Bytes 0 and 2 trade places: 10, 20, 30, 255 becomes 30, 20, 10,
  // 255.
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height()); ++y) {
    const std::uint8_t* from = source.data() + y * sourceRow;
    std::uint8_t* to = copy + y * width * 4;
    for (std::size_t x = 0; x < width; ++x, from += 4, to += 4) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  }
  std::optional<RasterImage> wrapped = wrapPixels(copy, *byteCount, image.width(), image.height(), gfx::PixelOrder::bgra);
  return wrapped ? *wrapped : image;
}

}  // namespace raster::RasterOwnedImage
