/*
 * Turns Qt images and encoded bytes into MuPDF images. Pixels pass through a pixmap and encoded
 * data through a buffer, each held by a reference that gives it up on return or throw.
 */
#include "platform/gfx/Image.h"

#include <cstring>
#include <stdexcept>

#include "platform/mupdf/Guard.h"

namespace gfx {

Image Image::fromQImage(const QImage& source) {
  if (source.isNull()) throw std::invalid_argument("null image");
  const bool alpha = source.hasAlphaChannel();
  // Four bytes per pixel with alpha and three without match the pixmap made below; colour is
  // premultiplied because MuPDF pixmaps hold it that way.
  const QImage pixels =
      source.convertToFormat(alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
  const int w = pixels.width(), h = pixels.height();
  const int bytesPerPixel = alpha ? 4 : 3;

  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, alpha ? 1 : 0);
  }));
  fz_context* ctx = mupdf::context();
  unsigned char* dst = fz_pixmap_samples(ctx, pixmap.get());
  const int dstStride = fz_pixmap_stride(ctx, pixmap.get());
  // Copied row by row because the strides can differ: QImage pads scan lines to four bytes, so
  // five RGB888 pixels use 15 bytes of a 16-byte row.
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<std::size_t>(y) * dstStride, pixels.constScanLine(y),
                static_cast<std::size_t>(w) * bytesPerPixel);

  return Image(mupdf::ImageRef::adopt(
      mupdf::guarded([&](fz_context* c) { return fz_new_image_from_pixmap(c, pixmap.get(), nullptr); })));
}

Image Image::fromBytes(std::span<const std::uint8_t> bytes) {
  mupdf::BufferRef buffer = mupdf::BufferRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size()); }));
  return Image(mupdf::ImageRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, buffer.get()); })));
}

int Image::width() const { return image_.get()->w; }
int Image::height() const { return image_.get()->h; }

}  // namespace gfx
