#pragma once
// A rectangle in points: origin and size, y up. Sizes may be negative as given; every query works on the
// standardised form (origin at the minimum corner, non-negative size).

#include <optional>

namespace gfx {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static Rect fromEdges(double minX, double minY, double maxX, double maxY) {
    return {minX, minY, maxX - minX, maxY - minY};
  }

  Rect standardized() const;
  double minX() const;
  double minY() const;
  double maxX() const;
  double maxY() const;
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }

  // Zero width or zero height.
  bool isEmpty() const { return width == 0 || height == 0; }
  // Half-open on the maximum edges: a point on the minimum edges is inside, one on the maximum edges is not.
  bool contains(Point p) const;
  bool contains(const Rect& other) const;
  // Rectangles that only touch do not intersect: their intersection is empty (std::nullopt).
  std::optional<Rect> intersection(const Rect& other) const;
  bool intersects(const Rect& other) const { return intersection(other).has_value(); }
  // Smallest rectangle holding both; an empty operand still counts with its origin.
  Rect united(const Rect& other) const;
  // Positive insets shrink; a rectangle inset past its size collapses to zero size at its centre.
  Rect insetBy(double dx, double dy) const;
  Rect offsetBy(double dx, double dy) const;
  // Smallest rectangle of whole numbers holding this one.
  Rect integral() const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace gfx
