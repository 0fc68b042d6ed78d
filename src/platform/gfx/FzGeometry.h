#pragma once
// Conversions between our geometry values and MuPDF's.

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"

namespace gfx {

inline fz_matrix toFz(const Affine& t) {
  return {static_cast<float>(t.a),  static_cast<float>(t.b),  static_cast<float>(t.c),
          static_cast<float>(t.d),  static_cast<float>(t.tx), static_cast<float>(t.ty)};
}
inline Affine fromFz(const fz_matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

inline fz_rect toFz(const Rect& r) {
  return {static_cast<float>(r.minX()), static_cast<float>(r.minY()), static_cast<float>(r.maxX()),
          static_cast<float>(r.maxY())};
}
inline Rect fromFz(const fz_rect& r) { return Rect::fromEdges(r.x0, r.y0, r.x1, r.y1); }

// Call inside mupdf::guarded; the caller owns the result.
fz_path* newFzPath(fz_context* ctx, const Path& path);

struct StrokeStyle {
  double lineWidth = 1;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  double miterLimit = 10;
  Dash dash;
};
// Call inside mupdf::guarded; the caller owns the result.
fz_stroke_state* newFzStrokeState(fz_context* ctx, const StrokeStyle& style);

}  // namespace gfx
