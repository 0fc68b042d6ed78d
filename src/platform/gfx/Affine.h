#pragma once
// A 2-D affine transform in row-vector form, the layout PDF and MuPDF use:
//   x' = a*x + c*y + tx,   y' = b*x + d*y + ty.
// A positive angle turns counter-clockwise in a y-up space.

#include <optional>

#include "platform/gfx/Rect.h"

namespace gfx {

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine identity() { return {}; }
  static Affine translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotation(double radians);

  // This transform followed by `then`.
  Affine concatenating(const Affine& then) const;
  // `then` applied before this one: the translate/scale/rotate of the user space a context draws in.
  Affine translatedBy(double dx, double dy) const { return translation(dx, dy).concatenating(*this); }
  Affine scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
  Affine rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }
  // Nothing when the transform is singular.
  std::optional<Affine> inverted() const;

  bool isIdentity() const { return *this == Affine{}; }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Applies only the linear part (for sizes and directions).
  Point applyToVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // Bounding box of the transformed corners.
  Rect apply(const Rect& r) const;

  friend bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace gfx
