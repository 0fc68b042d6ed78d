/*
 * Converts between PDF user space, the turned display box and the view. The geometry handles
 * rotation and the y flip; the placement adds scale and origin on top, so points and rectangles
 * share the same two matrices.
 */
#include "platform/ui/PageGeometry.h"

#include <algorithm>

#include "platform/pdf/Page.h"

namespace ui {

PageGeometry pageGeometry(const pdf::Page& page, pdf::Box box) {
  const gfx::Rect media = page.bounds(pdf::Box::media);
  gfx::Rect shown = page.bounds(box);
  // A box outside the media box, or one that only touches it, shows the media box.
  if (box != pdf::Box::media) shown = shown.intersection(media).value_or(media);
  return {shown, page.rotation()};
}

gfx::Size PageGeometry::displaySize() const {
  const gfx::Rect r = box.standardized();
  if (rotation == 90 || rotation == 270) return {r.height, r.width};
  return {r.width, r.height};
}

// With a 612 by 792 box at the origin and rotation 90, user (0, 0) lands at display (0, 0) and
// user (0, 792) at (792, 0): the page's left edge becomes the top edge.
gfx::Affine PageGeometry::userToDisplay() const {
  const gfx::Rect r = box.standardized();
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Row-vector form: X = a*u + c*v + tx, Y = b*u + d*v + ty; y flips because display space runs down.
  switch (rotation) {
    case 90: return {0, 1, 1, 0, -y0, -x0};
    case 180: return {-1, 0, 0, 1, x1, -y0};
    case 270: return {0, -1, -1, 0, y1, x1};
    default: return {1, 0, 0, -1, -x0, y1};
  }
}

// Each case is the exact inverse of the same case in userToDisplay, so the two must change
// together. At 90, X = v - y0 and Y = u - x0 turn back into u = Y + x0 and v = X + y0.
gfx::Affine PageGeometry::displayToUser() const {
  const gfx::Rect r = box.standardized();
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  switch (rotation) {
    case 90: return {0, 1, 1, 0, x0, y0};
    case 180: return {-1, 0, 0, 1, x1, y0};
    case 270: return {0, -1, -1, 0, x1, y1};
    default: return {1, 0, 0, -1, x0, y1};
  }
}

gfx::Affine PagePlacement::userToView() const {
  return geometry.userToDisplay().concatenating({scale, 0, 0, scale, origin.x(), origin.y()});
}

QRectF PagePlacement::viewRect() const {
  const gfx::Size size = geometry.displaySize();
  return {origin, QSizeF(size.width * scale, size.height * scale)};
}

QPointF PagePlacement::toView(gfx::Point p) const {
  const gfx::Point d = geometry.userToDisplay().apply(p);
  return {origin.x() + d.x * scale, origin.y() + d.y * scale};
}

// Divides by the scale, which therefore must not be zero.
gfx::Point PagePlacement::toUser(QPointF p) const {
  const gfx::Point d{(p.x() - origin.x()) / scale, (p.y() - origin.y()) / scale};
  return geometry.displayToUser().apply(d);
}

QRectF PagePlacement::toView(const gfx::Rect& r) const {
  const gfx::Rect s = r.standardized();
  // Two opposite corners are enough because quarter turns keep edges parallel to the axes;
  // normalizing puts the flipped corners back in order.
  const QPointF a = toView(gfx::Point{s.minX(), s.minY()});
  const QPointF b = toView(gfx::Point{s.maxX(), s.maxY()});
  return QRectF(a, b).normalized();
}

gfx::Rect PagePlacement::toUser(const QRectF& r) const {
  const QRectF n = r.normalized();
  const gfx::Point a = toUser(n.topLeft());
  const gfx::Point b = toUser(n.bottomRight());
  return gfx::Rect::fromEdges(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

}  // namespace ui
