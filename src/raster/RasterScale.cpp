#include "raster/RasterScale.h"

#include <algorithm>
#include <cmath>

#include "platform/core/InputLimits.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/mupdf/Guard.h"
#include "raster/DeviceRounding.h"

namespace raster::RasterScale {
namespace {

bool finite(const gfx::Affine& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Fraction of a device origin in thousandths of a pixel; 0 when it rounds to a whole pixel either way.
std::optional<std::int64_t> phase(double lo, double floored) {
  const std::optional<std::int64_t> thousandths = roundedPixels((lo - floored) * 1000);
  if (!thousandths) return std::nullopt;
  return *thousandths >= 1 && *thousandths <= 999 ? *thousandths : 0;
}

// Whether a raster is exactly the size of a device rectangle rounded to whole pixels.
bool fitsExactly(const RasterImage& image, const gfx::Rect& device) {
  return !image.isNull() && roundedPixels(device.width) == image.width() && roundedPixels(device.height) == image.height();
}

// A MuPDF image over the raster's own pixels; the raster must outlive every drawing of it.
gfx::Image borrowedImage(const RasterImage& image, bool smooth) {
  const std::span<const std::uint8_t> bytes = image.bytes();
  auto* samples = const_cast<unsigned char*>(bytes.data());  // MuPDF only reads an image's pixels
  const int w = image.width(), h = image.height();
  const int stride = static_cast<int>(image.bytesPerRow());
  const bool bgra = image.order() == gfx::PixelOrder::bgra;
  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap_with_data(ctx, bgra ? fz_device_bgr(ctx) : fz_device_rgb(ctx), w, h, nullptr, 1, stride,
                                   samples);
  }));
  mupdf::ImageRef made = mupdf::ImageRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_image_from_pixmap(ctx, pixmap.get(), nullptr); }));
  made.get()->interpolate = smooth ? 1 : 0;
  return gfx::Image::adopt(std::move(made));
}

// Draws the raster over a device rectangle of the context (y up), its first row at the page's top.
void drawOverDeviceRect(const RasterImage& image, const gfx::Rect& device, bool flipY, bool smooth,
                        gfx::Context& context) {
  const gfx::Affine toDevice = context.transform();
  const std::optional<gfx::Affine> deviceToUser = toDevice.inverted();
  if (!deviceToUser) return;
  const gfx::Image pixels = borrowedImage(image, smooth);
  context.save();
  context.concat(*deviceToUser);  // user space is now device space
  // drawImage puts the first row at the destination's top (max y). A transform that flips y has the page's
  // top at the grid's min y instead.
  if (flipY) {
    context.translate(device.minX(), device.maxY());
    context.scale(1, -1);
    context.drawImage(pixels, {0, 0, device.width, device.height});
  } else {
    context.drawImage(pixels, device);
  }
  context.restore();
}

}  // namespace

gfx::Affine userToDeviceTransform(const QPainter& painter) {
  // QTransform maps x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy, the row-vector layout of gfx::Affine.
  const QTransform t = painter.deviceTransform();
  return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
}

std::optional<DeviceGrid> deviceGrid(const gfx::Rect& pageRect, const gfx::Affine& t) {
  const gfx::Rect page = pageRect.standardized();
  if (!(page.width > 1) || !(page.height > 1) || !finite(t)) return std::nullopt;
  if (!(std::abs(t.b) < 0.001) || !(std::abs(t.c) < 0.001)) return std::nullopt;
  if (!(t.a > 0.05) || !(std::abs(t.d) > 0.05)) return std::nullopt;
  const double d = std::abs(t.d);
  if (!(std::abs(t.a - d) / std::max(t.a, d) < 0.001)) return std::nullopt;

  // Only the scales and the offset count: the transform is axis-aligned within the tolerance above.
  const double x0 = page.minX() * t.a + t.tx, x1 = page.maxX() * t.a + t.tx;
  const double y0 = page.minY() * t.d + t.ty, y1 = page.maxY() * t.d + t.ty;
  const double loX = std::min(x0, x1), hiX = std::max(x0, x1);
  const double loY = std::min(y0, y1), hiY = std::max(y0, y1);
  const double lX = std::floor(loX), hX = std::ceil(hiX);
  const double lY = std::floor(loY), hY = std::ceil(hiY);

  const std::optional<std::int64_t> pixelWidth = roundedPixels(hX - lX);
  const std::optional<std::int64_t> pixelHeight = roundedPixels(hY - lY);
  if (!pixelWidth || !pixelHeight) return std::nullopt;
  if (*pixelWidth < 1 || *pixelWidth > core::limits::kMaxRasterSide) return std::nullopt;
  if (*pixelHeight < 1 || *pixelHeight > core::limits::kMaxRasterSide) return std::nullopt;

  const double backLX = (lX - t.tx) / t.a, backHX = (hX - t.tx) / t.a;
  const double backLY = (lY - t.ty) / t.d, backHY = (hY - t.ty) / t.d;
  const gfx::Rect bounds{std::min(backLX, backHX), std::min(backLY, backHY), std::abs(backHX - backLX),
                         std::abs(backHY - backLY)};
  if (!(bounds.width > 1) || !(bounds.height > 1) || !std::isfinite(bounds.x) || !std::isfinite(bounds.y))
    return std::nullopt;

  const std::optional<std::int64_t> phaseX = phase(loX, lX), phaseY = phase(loY, lY);
  if (!phaseX || !phaseY) return std::nullopt;

  DeviceGrid grid;
  grid.pixelWidth = *pixelWidth;
  grid.pixelHeight = *pixelHeight;
  grid.phaseX = *phaseX;
  grid.phaseY = *phaseY;
  grid.deviceRect = {lX, lY, static_cast<double>(*pixelWidth), static_cast<double>(*pixelHeight)};
  grid.pixelsPerPoint = t.a;
  grid.renderBounds = bounds;
  grid.flipY = t.d < 0;
  return grid;
}

void drawDeviceAligned(const RasterImage& image, const DeviceGrid& grid, QPainter& painter) {
  const gfx::Rect device = grid.deviceRect.standardized();
  if (!fitsExactly(image, device)) return;
  bool invertible = false;
  const QTransform deviceToUser = painter.deviceTransform().inverted(&invertible);
  if (!invertible) return;

  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setTransform(deviceToUser, true);  // user space is now device space
  const QImage pixels = image.image();
  // Qt's device space runs down. A page whose y axis the transform flips has its top at the grid's minY, where
  // the raster's first row goes as it is; otherwise the top is at maxY and the raster is drawn mirrored.
  if (grid.flipY) {
    painter.drawImage(QRectF(device.x, device.y, device.width, device.height), pixels);
  } else {
    painter.translate(device.minX(), device.maxY());
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, device.width, device.height), pixels);
  }
  painter.restore();
}

void drawDeviceAligned(const RasterImage& image, const DeviceGrid& grid, gfx::Context& context) {
  drawDeviceAligned(image, grid, grid.deviceRect, context);
}

void drawDeviceAligned(const RasterImage& image, const DeviceGrid& grid, const gfx::Rect& cellDeviceRect,
                       gfx::Context& context) {
  const gfx::Rect device = cellDeviceRect.standardized();
  if (!fitsExactly(image, device)) return;
  drawOverDeviceRect(image, device, grid.flipY, false, context);
}

void drawScaledOverGrid(const RasterImage& image, const DeviceGrid& grid, gfx::Context& context) {
  const gfx::Rect device = grid.deviceRect.standardized();
  if (image.isNull() || device.isEmpty()) return;
  drawOverDeviceRect(image, device, grid.flipY, true, context);
}

gfx::Rect renderBounds(const DeviceGrid& grid, const gfx::Rect& deviceRect) {
  const gfx::Rect device = grid.deviceRect.standardized();
  const gfx::Rect bounds = grid.renderBounds.standardized();
  const gfx::Rect r = deviceRect.standardized();
  const auto pageX = [&](double x) {
    return bounds.minX() + bounds.width * (x - device.minX()) / static_cast<double>(grid.pixelWidth);
  };
  const auto pageY = [&](double y) {
    const double distance = grid.flipY ? device.maxY() - y : y - device.minY();
    return bounds.minY() + bounds.height * distance / static_cast<double>(grid.pixelHeight);
  };
  const double xA = pageX(r.minX()), xB = pageX(r.maxX());
  const double yA = pageY(r.minY()), yB = pageY(r.maxY());
  return {std::min(xA, xB), std::min(yA, yB), std::abs(xB - xA), std::abs(yB - yA)};
}

}  // namespace raster::RasterScale
