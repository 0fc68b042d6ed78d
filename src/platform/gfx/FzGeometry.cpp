/*
 * Rebuilds a recorded path and a stroke style as MuPDF objects that the caller must drop,
 * narrowing doubles to floats on the way. Path elements are replayed one by one in order, while
 * the stroke state is allocated once with room for its dashes and then filled in.
 */
#include "platform/gfx/FzGeometry.h"

namespace gfx {

fz_path* newFzPath(fz_context* ctx, const Path& path) {
  fz_path* p = fz_new_path(ctx);
  fz_try(ctx) {
    for (const Path::Element& e : path.elements()) {
      const Point* q = e.points;
      switch (e.verb) {
        case Path::Verb::move: fz_moveto(ctx, p, q[0].x, q[0].y); break;
        case Path::Verb::line: fz_lineto(ctx, p, q[0].x, q[0].y); break;
        case Path::Verb::quad: fz_quadto(ctx, p, q[0].x, q[0].y, q[1].x, q[1].y); break;
        case Path::Verb::cubic: fz_curveto(ctx, p, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y); break;
        case Path::Verb::close: fz_closepath(ctx, p); break;
      }
    }
  }
  // Appending can throw when memory runs out. The half-built path is dropped here because the
  // caller never receives its pointer, and the error then goes on to the enclosing guard.
  fz_catch(ctx) {
    fz_drop_path(ctx, p);
    fz_rethrow(ctx);
  }
  return p;
}

fz_stroke_state* newFzStrokeState(fz_context* ctx, const StrokeStyle& style) {
  const int dashCount = static_cast<int>(style.dash.lengths.size());
  // Sizes the dash array that the loop below fills; nothing after this line allocates, so no
  // cleanup is needed.
  fz_stroke_state* s = fz_new_stroke_state_with_dash_len(ctx, dashCount);
  s->linewidth = static_cast<float>(style.lineWidth);
  const fz_linecap cap = style.cap == LineCap::round    ? FZ_LINECAP_ROUND
                         : style.cap == LineCap::square ? FZ_LINECAP_SQUARE
                                                        : FZ_LINECAP_BUTT;
  s->start_cap = s->dash_cap = s->end_cap = cap;
  s->linejoin = style.join == LineJoin::round   ? FZ_LINEJOIN_ROUND
                : style.join == LineJoin::bevel ? FZ_LINEJOIN_BEVEL
                                                : FZ_LINEJOIN_MITER;
  s->miterlimit = static_cast<float>(style.miterLimit);
  s->dash_phase = static_cast<float>(style.dash.phase);
  s->dash_len = dashCount;
  for (int i = 0; i < dashCount; ++i) s->dash_list[i] = static_cast<float>(style.dash.lengths[i]);
  return s;
}

}  // namespace gfx
