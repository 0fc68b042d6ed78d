#pragma once
// A path in user space, recorded as a list of segments. Each subpath starts with a move; drawing commands
// without a current point start one at their first point.

#include <optional>
#include <vector>

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"

namespace gfx {

class Path {
 public:
  enum class Verb { move, line, quad, cubic, close };
  struct Element {
    Verb verb;
    Point points[3];  // move/line: 1, quad: 2 (control, end), cubic: 3 (control1, control2, end), close: 0
  };

  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  void close();
  // A closed subpath: bottom-left, bottom-right, top-right, top-left (counter-clockwise, y up).
  void addRect(const Rect& r);
  // A closed ellipse inscribed in the rectangle, made of four cubic arcs, counter-clockwise from the right.
  void addEllipse(const Rect& r);
  // Another path's segments, mapped through `transform`.
  void addPath(const Path& other, const Affine& transform = {});

  static Path rect(const Rect& r);
  static Path ellipse(const Rect& r);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  std::optional<Point> currentPoint() const;
  // Bounds of every point, control points included; empty path -> nothing.
  std::optional<Rect> controlBounds() const;
  // Those of transformed(transform), with the same bits, without making the copy.
  std::optional<Rect> controlBounds(const Affine& transform) const;
  Path transformed(const Affine& transform) const;
  // The exact non-zero winding test, every subpath taken as closed; a point on the outline is outside
  // (PathCrossings answers whole rows at once).
  bool contains(Point p) const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  void ensureStarted(Point p);
  std::vector<Element> elements_;
  std::optional<Point> current_;
  std::optional<Point> subpathStart_;
};

inline bool operator==(const Path::Element& l, const Path::Element& r) {
  return l.verb == r.verb && l.points[0] == r.points[0] && l.points[1] == r.points[1] && l.points[2] == r.points[2];
}

}  // namespace gfx
