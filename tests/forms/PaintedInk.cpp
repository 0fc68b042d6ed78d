/*
 * Renders a drawing into a pixmap, looks for pixels with any alpha and converts the outermost rows
 * and columns back to user space.
 */
#include "PaintedInk.h"

#include <cmath>

#include "platform/gfx/Pixmap.h"

namespace formstest {

std::optional<gfx::Rect> paintedInk(const std::function<void(gfx::Context&)>& draw, const gfx::Rect& area) {
  const int width = int(std::ceil(area.width * kInkPixelsPerPoint));
  const int height = int(std::ceil(area.height * kInkPixelsPerPoint));
  gfx::Pixmap pixmap(width, height);
  {
    gfx::Context context = gfx::Context::forPixmap(pixmap, kInkPixelsPerPoint);
    // Puts the area's lower left corner at the context's origin, so callers draw in their own
    // coordinates.
    context.translate(-area.x, -area.y);
    draw(context);
    context.finish();
  }
  // The limits start inside out, so the first touched pixel sets all four, and maxX stays -1 when
  // there is none.
  int minX = width, maxX = -1, minRow = height, maxRow = -1;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* line = pixmap.samples() + std::ptrdiff_t(row) * pixmap.stride();
    for (int x = 0; x < width; ++x) {
      // The fourth byte is alpha, so white ink counts too.
      if (line[4 * x + 3] == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minRow = std::min(minRow, row);
      maxRow = std::max(maxRow, row);
    }
  }
  if (maxX < 0) return std::nullopt;
  const double p = kInkPixelsPerPoint;
  // Rows count from the top but y runs up. In an area 10 points high (80 rows), ink in rows 8 to
  // 15 spans (80 - 1 - 15) / 8 = 8 to (80 - 8) / 8 = 9.
  return gfx::Rect::fromEdges(area.x + minX / p, area.y + (height - 1 - maxRow) / p, area.x + (maxX + 1) / p,
                              area.y + (height - minRow) / p);
}

}  // namespace formstest
