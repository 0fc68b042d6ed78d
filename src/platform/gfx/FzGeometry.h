#pragma once
// Conversions between our geometry values and MuPDF's.

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Quad.h"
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
// MuPDF marks an empty rectangle with a minimum edge past its maximum (fz_empty_rect): that becomes the zero
// rectangle, which goes back as an empty one. fz_infinite_rect keeps its edges and goes back unchanged.
inline Rect fromFz(const fz_rect& r) {
  if (r.x0 > r.x1 || r.y0 > r.y1) return {};
  return Rect::fromEdges(r.x0, r.y0, r.x1, r.y1);
}

inline fz_point toFz(Point p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }
inline Point fromFz(fz_point p) { return {p.x, p.y}; }

inline fz_quad toFz(const Quad& q) { return {toFz(q.ul), toFz(q.ur), toFz(q.ll), toFz(q.lr)}; }
inline Quad fromFz(const fz_quad& q) { return {fromFz(q.ul), fromFz(q.ur), fromFz(q.ll), fromFz(q.lr)}; }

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
