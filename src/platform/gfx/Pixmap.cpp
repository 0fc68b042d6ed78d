#include "platform/gfx/Pixmap.h"

#include <algorithm>
#include <cmath>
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
}  // namespace

Pixmap::Pixmap(int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("pixmap size must be positive");
  pixmap_ = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 1);
    fz_clear_pixmap(ctx, pix);
    return pix;
  }));
}

Pixmap Pixmap::wrap(std::uint8_t* samples, int width, int height, int stride) {
  if (width <= 0 || height <= 0 || stride < width * 4) throw std::invalid_argument("bad pixmap geometry");
  return Pixmap(mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 1, stride, samples);
  })));
}

int Pixmap::width() const { return fz_pixmap_width(mupdf::context(), pixmap_.get()); }
int Pixmap::height() const { return fz_pixmap_height(mupdf::context(), pixmap_.get()); }
int Pixmap::stride() const { return fz_pixmap_stride(mupdf::context(), pixmap_.get()); }
std::uint8_t* Pixmap::samples() const { return fz_pixmap_samples(mupdf::context(), pixmap_.get()); }

void Pixmap::fill(const Rgba& color) {
  const float a = std::clamp(color.a, 0.0f, 1.0f);
  const std::uint8_t px[4] = {toByte(color.r * a), toByte(color.g * a), toByte(color.b * a), toByte(a)};
  const int w = width(), h = height(), rowBytes = stride();
  std::uint8_t* rows = samples();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = rows + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < w; ++x, p += 4) std::copy(px, px + 4, p);
  }
}

QImage Pixmap::image() const {
  fz_pixmap* kept = fz_keep_pixmap(mupdf::context(), pixmap_.get());
  return QImage(samples(), width(), height(), stride(), QImage::Format_RGBA8888_Premultiplied, releasePixmap, kept);
}

}  // namespace gfx
