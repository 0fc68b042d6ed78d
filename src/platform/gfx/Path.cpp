/*
 * Records drawing commands as verbs with their points, keeping the current point and the start of
 * the open subpath in step. Rectangles, ellipses and mapped copies are all built through the same
 * few drawing calls, so that state holds for them too. Bounds are taken by walking the recorded
 * elements.
 */
#include "platform/gfx/Path.h"

#include <algorithm>

namespace gfx {

namespace {
// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kQuarterArc = 0.5522847498307936;
}  // namespace

void Path::moveTo(Point p) {
  elements_.push_back({Verb::move, {p, {}, {}}});
  current_ = p;
  subpathStart_ = p;
}

// On an empty path, lineTo(p) thus records a move to p and then a line of no length. After close()
// the current point is set, so no move is added.
void Path::ensureStarted(Point p) {
  if (!current_) moveTo(p);
}

void Path::lineTo(Point p) {
  ensureStarted(p);
  elements_.push_back({Verb::line, {p, {}, {}}});
  current_ = p;
}

void Path::quadTo(Point control, Point end) {
  ensureStarted(control);
  elements_.push_back({Verb::quad, {control, end, {}}});
  current_ = end;
}

void Path::curveTo(Point control1, Point control2, Point end) {
  ensureStarted(control1);
  elements_.push_back({Verb::cubic, {control1, control2, end}});
  current_ = end;
}

// Without a current point nothing is recorded. Otherwise drawing resumes from the subpath's start,
// so a lineTo straight after needs no new move.
void Path::close() {
  if (!current_) return;
  elements_.push_back({Verb::close, {}});
  current_ = subpathStart_;
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

// For a rectangle from (0, 0) to (200, 100), rx is 100 and ry 50, so kx is about 55.23 and ky
// 27.61: the first arc leaves (200, 50) with controls (200, 77.61) and (155.23, 100) and ends at
// (100, 100).
void Path::addEllipse(const Rect& r) {
  const double cx = r.midX(), cy = r.midY();
  const double rx = (r.maxX() - r.minX()) / 2, ry = (r.maxY() - r.minY()) / 2;
  const double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

// Replays the elements instead of copying them, so the current point and subpath start end up in
// mapped coordinates as well.
void Path::addPath(const Path& other, const Affine& transform) {
  for (const Element& e : other.elements_) {
    switch (e.verb) {
      case Verb::move: moveTo(transform.apply(e.points[0])); break;
      case Verb::line: lineTo(transform.apply(e.points[0])); break;
      case Verb::quad: quadTo(transform.apply(e.points[0]), transform.apply(e.points[1])); break;
      case Verb::cubic:
        curveTo(transform.apply(e.points[0]), transform.apply(e.points[1]), transform.apply(e.points[2]));
        break;
      case Verb::close: close(); break;
    }
  }
}

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

std::optional<Point> Path::currentPoint() const { return current_; }

namespace {

// Each point, as `place` maps it, united with the bounds so far as Rect::united does it (the same sums, so the
// same bits), without a rectangle and its calls a point: the glyph passes ask this of thousands of outlines.
template <class Place>
std::optional<Rect> boundsOfPoints(const std::vector<Path::Element>& elements, Place place) {
  bool any = false;
  double x = 0, y = 0, width = 0, height = 0;
  const auto low = [](double origin, double size) { return std::min(origin, origin + size); };
  const auto high = [](double origin, double size) { return std::max(origin, origin + size); };
  for (const Path::Element& e : elements) {
    // A close has no points of its own; its unused slots must not widen the bounds.
    const int count = e.verb == Path::Verb::close ? 0 : e.verb == Path::Verb::quad ? 2 : e.verb == Path::Verb::cubic ? 3 : 1;
    for (int i = 0; i < count; ++i) {
      const Point p = place(e.points[i]);
      // The first point sets a box of zero size, so the origin is not drawn into the bounds.
      if (!any) {
        x = p.x, y = p.y, width = height = 0;
        any = true;
        continue;
      }
      // The far edges are summed again from origin and size, not kept, since rounding could make a
      // stored edge differ. Points (1, 5) and (4, 2) give x 1, y 2, width 3, height 3.
      const double minX = std::min(low(x, width), low(p.x, 0.0)), minY = std::min(low(y, height), low(p.y, 0.0));
      const double maxX = std::max(high(x, width), high(p.x, 0.0)), maxY = std::max(high(y, height), high(p.y, 0.0));
      x = minX, y = minY, width = maxX - minX, height = maxY - minY;
    }
  }
  if (!any) return std::nullopt;
  return Rect{x, y, width, height};
}

}  // namespace

std::optional<Rect> Path::controlBounds() const {
  return boundsOfPoints(elements_, [](Point p) { return p; });
}

std::optional<Rect> Path::controlBounds(const Affine& transform) const {
  // Each point mapped as transformed() maps it, so the bounds are those of the transformed copy, bit for bit.
  return boundsOfPoints(elements_, [&](Point p) { return transform.apply(p); });
}

Path Path::transformed(const Affine& transform) const {
  Path p;
  // Exact, since a recorded path begins with a move and the replay therefore adds none.
  p.elements_.reserve(elements_.size());
  p.addPath(*this, transform);
  return p;
}

}  // namespace gfx
