#include "platform/ui/BackingRenderer.h"

#include <cmath>
#include <exception>
#include <optional>

#include "platform/core/Log.h"
#include "platform/gfx/Pixmap.h"

namespace ui {

gfx::Affine userToRegionPixels(const PageGeometry& geometry, double pixelScale, const QRect& region) {
  // Display space (y down, points) -> device pixels of the region (y down) -> y up for the context.
  const gfx::Affine toRegion{pixelScale, 0, 0, pixelScale, -double(region.x()), -double(region.y())};
  const gfx::Affine flip{1, 0, 0, -1, 0, double(region.height())};
  return geometry.userToDisplay().concatenating(toRegion).concatenating(flip);
}

QRect deviceRectOf(const PageGeometry& geometry, double pixelScale, const gfx::Rect& userRect) {
  const gfx::Affine toDevice =
      geometry.userToDisplay().concatenating({pixelScale, 0, 0, pixelScale, 0, 0});
  const gfx::Rect r = toDevice.apply(userRect.standardized());
  const int x0 = int(std::floor(r.minX())), y0 = int(std::floor(r.minY()));
  const int x1 = int(std::ceil(r.maxX())), y1 = int(std::ceil(r.maxY()));
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

QImage renderPageRegion(const PageGeometry& geometry, double pixelScale, const QRect& region,
                        const std::function<void(gfx::Context&)>& draw) {
  if (region.isEmpty()) return {};
  std::optional<gfx::Pixmap> pixels;
  try {
    // Opaque BGRA is Qt's RGB32: the view copies it to the screen as it is, without converting or blending.
    pixels = gfx::Pixmap::opaque(region.width(), region.height(), gfx::Rgba::white(), gfx::PixelOrder::bgra);
  } catch (const std::exception& error) {
    qCWarning(lcDocument, "page backing could not be made: %s", error.what());
    return {};
  }
  gfx::Context context = gfx::Context::forPixmap(*pixels, 1);
  context.concat(userToRegionPixels(geometry, pixelScale, region));
  draw(context);
  context.finish();
  return pixels->image();
}

}  // namespace ui
