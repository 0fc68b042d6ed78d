/*
 * Computes with rectangles through their ordered edges, so callers may pass negative sizes.
 * Containment, overlap, union and rounding build on the edge getters; insetting standardises a
 * copy first, and offsetting keeps the size's sign.
 */
#include "platform/gfx/Rect.h"

#include <algorithm>
#include <cmath>

namespace gfx {

Rect Rect::standardized() const {
  Rect r = *this;
  if (r.width < 0) {
    // The origin moves while the width is still negative: x 10, width -4 becomes x 6, width 4.
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

double Rect::minX() const { return std::min(x, x + width); }
double Rect::minY() const { return std::min(y, y + height); }
double Rect::maxX() const { return std::max(x, x + width); }
double Rect::maxY() const { return std::max(y, y + height); }

bool Rect::contains(Point p) const {
  if (isEmpty()) return false;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
  if (isEmpty()) return false;
  // Shared edges count as inside here, so a rectangle that is not empty contains itself.
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

std::optional<Rect> Rect::intersection(const Rect& other) const {
  const double x0 = std::max(minX(), other.minX());
  const double y0 = std::max(minY(), other.minY());
  const double x1 = std::min(maxX(), other.maxX());
  const double y1 = std::min(maxY(), other.maxY());
  // Strict: shared edges or corners are no overlap.
  if (!(x0 < x1) || !(y0 < y1)) return std::nullopt;
  return fromEdges(x0, y0, x1, y1);
}

Rect Rect::united(const Rect& other) const {
  return fromEdges(std::min(minX(), other.minX()), std::min(minY(), other.minY()), std::max(maxX(), other.maxX()),
                   std::max(maxY(), other.maxY()));
}

Rect Rect::insetBy(double dx, double dy) const {
  const Rect r = standardized();
  double w = r.width - 2 * dx;
  double h = r.height - 2 * dy;
  // Overshooting on one axis collapses both: 10 by 100 inset by 6 and 0 gives width -2, hence zero
  // size at the centre.
  if (w < 0 || h < 0) return {r.midX(), r.midY(), 0, 0};
  return {r.x + dx, r.y + dy, w, h};
}

Rect Rect::offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

Rect Rect::integral() const {
  // The edges are rounded outward, not the size: 0.5 to 2.2 becomes 0 to 3.
  return fromEdges(std::floor(minX()), std::floor(minY()), std::ceil(maxX()), std::ceil(maxY()));
}

}  // namespace gfx
