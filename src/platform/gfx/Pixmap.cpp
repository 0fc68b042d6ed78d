#include "platform/gfx/Pixmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/mupdf/Guard.h"

namespace gfx {

namespace {
std::uint8_t toByte(float component) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f));
}

void releasePixmap(void* info) {
  fz_drop_pixmap(mupdf::context(), static_cast<fz_pixmap*>(info));
}

fz_colorspace* colorspaceFor(fz_context* ctx, PixelOrder order) {
  return order == PixelOrder::bgra ? fz_device_bgr(ctx) : fz_device_rgb(ctx);
}

// Qt's 32-bit formats keep a pixel as one native word, alpha in the top byte: B, G, R, A in memory only on
// little-endian machines.
constexpr bool kBgraIsQtNative = std::endian::native == std::endian::little;

QImage::Format qtFormat(PixelOrder order, bool opaque) {
  if (order == PixelOrder::bgra && kBgraIsQtNative)
    return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  return opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888_Premultiplied;
}

mupdf::PixmapRef newPixmap(int width, int height, PixelOrder order, bool clear) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("pixmap size must be positive");
  return mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_pixmap* pix = fz_new_pixmap(ctx, colorspaceFor(ctx, order), width, height, nullptr, 1);
    if (clear) fz_clear_pixmap(ctx, pix);
    return pix;
  }));
}
}  // namespace

Pixmap::Pixmap(int width, int height, PixelOrder order)
    : Pixmap(newPixmap(width, height, order, true), order, false) {}

Pixmap Pixmap::opaque(int width, int height, const Rgba& background, PixelOrder order) {
  Pixmap pixmap(newPixmap(width, height, order, false), order, true);
  pixmap.fill(background);
  return pixmap;
}

Pixmap Pixmap::wrap(std::uint8_t* samples, int width, int height, int stride, PixelOrder order) {
  if (width <= 0 || height <= 0 || stride < width * 4) throw std::invalid_argument("bad pixmap geometry");
  return Pixmap(mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
                  return fz_new_pixmap_with_data(ctx, colorspaceFor(ctx, order), width, height, nullptr, 1, stride,
                                                 samples);
                })),
                order, false);
}

int Pixmap::width() const { return fz_pixmap_width(mupdf::context(), pixmap_.get()); }
int Pixmap::height() const { return fz_pixmap_height(mupdf::context(), pixmap_.get()); }
int Pixmap::stride() const { return fz_pixmap_stride(mupdf::context(), pixmap_.get()); }
std::uint8_t* Pixmap::samples() const { return fz_pixmap_samples(mupdf::context(), pixmap_.get()); }

void Pixmap::fill(const Rgba& color) {
  const float a = opaque_ ? 1.0f : std::clamp(color.a, 0.0f, 1.0f);
  const std::uint8_t r = toByte(color.r * a), g = toByte(color.g * a), b = toByte(color.b * a);
  const std::uint8_t px[4] = {order_ == PixelOrder::bgra ? b : r, g, order_ == PixelOrder::bgra ? r : b, toByte(a)};
  const int w = width(), h = height(), rowBytes = stride();
  std::uint8_t* rows = samples();
  // One row by pixels, the others copied from it: whole pages get filled before every first paint.
  for (int x = 0; x < w; ++x) std::memcpy(rows + std::size_t(x) * 4, px, 4);
  for (int y = 1; y < h; ++y) std::memcpy(rows + std::size_t(y) * rowBytes, rows, std::size_t(w) * 4);
}

void Pixmap::restoreFullAlpha() {
  const int w = width(), h = height(), rowBytes = stride();
  std::uint8_t* rows = samples();
  // Four pixels a step: this runs after every page drawing.
  using Pixels = std::uint32_t __attribute__((vector_size(16)));
  // Alpha is each pixel's fourth byte: the top of a little-endian word.
  constexpr std::uint32_t alpha = std::endian::native == std::endian::little ? 0xff000000u : 0x000000ffu;
  const Pixels alphas = {alpha, alpha, alpha, alpha};
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = rows + std::size_t(y) * rowBytes;
    std::uint8_t* const end = p + std::size_t(w) * 4;
    for (; end - p >= 16; p += 16) {
      Pixels four;
      std::memcpy(&four, p, 16);
      four |= alphas;
      std::memcpy(p, &four, 16);
    }
    for (; p < end; p += 4) p[3] = 255;
  }
}

QImage Pixmap::image() const {
  fz_pixmap* kept = fz_keep_pixmap(mupdf::context(), pixmap_.get());
  QImage shared(samples(), width(), height(), stride(), qtFormat(order_, opaque_), releasePixmap, kept);
  // Elsewhere the bytes read as red first: swapping red and blue gives the colours, as a copy.
  if (order_ == PixelOrder::bgra && !kBgraIsQtNative) return shared.rgbSwapped();
  return shared;
}

}  // namespace gfx
