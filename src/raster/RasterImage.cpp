/*
 * Takes ownership of filled pixel buffers and lends them out as byte spans and QImages. wrapPixels
 * either frees the buffer it is given or puts it under a shared_ptr whose deleter is
 * releasePixels, so a caller must not touch the address afterwards except through the image.
 * Wrapping adds the byte count to the display bitmap counters, and releasePixels takes the same
 * count off.
 */
#include "raster/RasterImage.h"

#include <QtEndian>

#include <limits>

#include "raster/RasterOwnedImage.h"

namespace raster {

// Qt's ARGB32 is a native-endian word: blue-first bytes only on little-endian machines.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "blue-first rasters are painted as ARGB32");

std::span<const std::uint8_t> RasterImage::bytes() const {
  if (!pixels_) return {};
  return {pixels_->pointer, static_cast<std::size_t>(pixels_->count)};
}

QImage RasterImage::image() const {
  if (!pixels_) return {};
  // RGBA8888 is defined by byte order, ARGB32 by word, hence the endianness assertion above.
  const QImage::Format format =
      order_ == gfx::PixelOrder::bgra ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
  // The QImage holds one more owner of the pixels and drops it when it is done with them.
  auto* keeper = new std::shared_ptr<const RasterOwnedImage::OwnedPixels>(pixels_);
  return QImage(
      pixels_->pointer, width_, height_, static_cast<qsizetype>(bytesPerRow_), format,
      [](void* info) { delete static_cast<std::shared_ptr<const RasterOwnedImage::OwnedPixels>*>(info); }, keeper);
}

namespace RasterOwnedImage {

bool fitsImage(std::size_t byteCount, std::int64_t width, std::int64_t height) {
  const std::optional<std::size_t> needed = pixelByteCount(width, height);
  constexpr std::int64_t maxSide = std::numeric_limits<int>::max() / 4;  // QImage's row bytes are ints
  // A 10 x 10 image needs 400 bytes: 399 are refused, 500 accepted. The last test keeps the size
  // representable in OwnedPixels::count, which is signed.
  return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && needed && byteCount >= *needed &&
         byteCount <= static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
}

std::optional<RasterImage> wrapPixels(std::uint8_t* address, std::size_t byteCount, std::int64_t width,
                                      std::int64_t height, gfx::PixelOrder order) {
  if (!address) return std::nullopt;
  if (!fitsImage(byteCount, width, height)) {
    // Ownership passed with the call, so a refused buffer has to be freed here.
    freePixels(address, byteCount);
    return std::nullopt;
  }
  RasterImage image;
  image.pixels_ = std::shared_ptr<const OwnedPixels>(
      new OwnedPixels{address, static_cast<std::int64_t>(byteCount)},
      [](const OwnedPixels* info) { releasePixels(const_cast<OwnedPixels*>(info)); });
  // The narrowing loses nothing, since fitsImage capped both sides at a quarter of the int range.
  image.width_ = static_cast<int>(width);
  image.height_ = static_cast<int>(height);
  image.bytesPerRow_ = width * 4;
  image.order_ = order;
  noteDisplayBitmap(static_cast<std::int64_t>(byteCount));
  return image;
}

void releasePixels(OwnedPixels* info) {
  if (!info) return;
  // Both calls read info's fields, so they come before the delete.
  noteDisplayBitmapFreed(info->count);
  freePixels(info->pointer, static_cast<std::size_t>(info->count));
  delete info;
}

}  // namespace RasterOwnedImage
}  // namespace raster
