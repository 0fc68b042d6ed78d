#pragma once
// A quadrilateral by its four corners, as text markup stores one: ul and ur are the top edge, ll and lr the
// bottom, whatever way the text runs.

#include "platform/gfx/Rect.h"

namespace gfx {

struct Quad {
  Point ul;
  Point ur;
  Point ll;
  Point lr;
  friend bool operator==(const Quad&, const Quad&) = default;
};

}  // namespace gfx
