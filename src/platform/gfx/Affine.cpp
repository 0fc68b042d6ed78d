/*
 * Composes, inverts and applies transforms as 2x3 matrices, each result a new value.
 */
#include "platform/gfx/Affine.h"

#include <algorithm>
#include <cmath>

namespace gfx {

Affine Affine::rotation(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

Affine Affine::concatenating(const Affine& t) const {
  // This matrix stands on the left: scale(2, 2) then translation(3, 0) gives tx 3, the reverse
  // order 6.
  return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
          c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

std::optional<Affine> Affine::inverted() const {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The old offset goes through the inverse linear part, negated: scale 2 with tx 6 gives -3.
  return Affine{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect Affine::apply(const Rect& r) const {
  // A rotation or negative scale can make any corner the minimum, so all four are compared.
  const Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                            apply(Point{r.maxX(), r.maxY()}), apply(Point{r.minX(), r.maxY()})};
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect::fromEdges(x0, y0, x1, y1);
}

}  // namespace gfx
