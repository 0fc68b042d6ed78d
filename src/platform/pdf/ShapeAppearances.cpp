// Appearances of markup, ink and note annotations: plain path drawing in user space.

#include <algorithm>
#include <cmath>

#include "platform/core/Numbers.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/pdf/AppearanceBuilders.h"

namespace pdf {

namespace {

std::string num(double value) { return core::formatNumber(value); }

std::string point(fz_point p) { return num(p.x) + " " + num(p.y); }

// These operators carry no alpha; formFor puts it in the form's opacity instead.
std::string fillColor(const gfx::Rgba& c) { return num(c.r) + " " + num(c.g) + " " + num(c.b) + " rg\n"; }
std::string strokeColor(const gfx::Rgba& c) { return num(c.r) + " " + num(c.g) + " " + num(c.b) + " RG\n"; }

// t runs from 0 at a to 1 at b.
fz_point lerp(fz_point a, fz_point b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float distance(fz_point a, fz_point b) { return std::hypot(b.x - a.x, b.y - a.y); }

AppearanceForm formFor(const gfx::Rect& rect, const gfx::Rgba& color) {
  AppearanceForm form;
  form.box = rect;
  form.opacity = color.a;
  return form;
}

}  // namespace

// All quads form one path with a single fill at the end, so where quads wound the same way
// overlap, the colour is laid down once and does not build up.
AppearanceForm highlightAppearance(const gfx::Rect& rect, const std::vector<gfx::Quad>& quads,
                                   const gfx::Rgba& color) {
  AppearanceForm form = formFor(rect, color);
  form.multiply = true;
  form.operators = fillColor(color);
  for (const gfx::Quad& quad : quads) {
    const fz_quad q = gfx::toFz(quad);
    // The corners go round the edge: ll, lr, ur, ul. Taking them row by row would cross the
    // outline into a bow tie.
    form.operators += point(q.ll) + " m " + point(q.lr) + " l " + point(q.ur) + " l " + point(q.ul) + " l h\n";
  }
  form.operators += "f\n";
  return form;
}

// Draws one line per quad, heightFraction of the way up from its bottom edge. Both ends are
// interpolated along the quad's own sides, so the line follows rotated or slanted text.
AppearanceForm textLineAppearance(const gfx::Rect& rect, const std::vector<gfx::Quad>& quads,
                                  const gfx::Rgba& color, float heightFraction) {
  AppearanceForm form = formFor(rect, color);
  form.operators = strokeColor(color);
  for (const gfx::Quad& quad : quads) {
    const fz_quad q = gfx::toFz(quad);
    const float height = std::max(distance(q.ll, q.ul), distance(q.lr, q.ur));
    const float width = std::max(0.5f, height / 14);
    // The line keeps its whole width inside the quad even at the bottom edge.
    const float t = std::max(heightFraction, height > 0 ? width / 2 / height : 0.f);
    form.operators += num(width) + " w " + point(lerp(q.ll, q.ul, t)) + " m " + point(lerp(q.lr, q.ur, t)) + " l S\n";
  }
  return form;
}

AppearanceForm inkAppearance(const gfx::Rect& rect, const std::vector<InkPath>& paths, const gfx::Rgba& color,
                             float width) {
  AppearanceForm form = formFor(rect, color);
  // Round caps and joins, width and colour are set once and hold for every path that follows.
  form.operators = "1 J 1 j " + num(width) + " w\n" + strokeColor(color);
  for (const InkPath& path : paths) {
    // front() needs at least one point.
    if (path.empty()) continue;
    form.operators += point(gfx::toFz(path.front())) + " m";
    // A single point still shows as a dot: a zero-length segment with round caps.
    if (path.size() == 1) form.operators += " " + point(gfx::toFz(path.front())) + " l";
    // Starts at 1 because the first point was already used by the move; a single-point path skips
    // this loop.
    for (std::size_t i = 1; i < path.size(); ++i) form.operators += " " + point(gfx::toFz(path[i])) + " l";
    form.operators += " S\n";
  }
  return form;
}

AppearanceForm noteAppearance(const gfx::Rect& box, const gfx::Rgba& color) {
  AppearanceForm form = formFor(box, color);
  const fz_rect rect = gfx::toFz(box);
  const float w = rect.x1 - rect.x0;
  const float h = rect.y1 - rect.y0;
  // Maps fractions of the box to user space, with y up. In a 20 by 20 box at (100, 200), at(0.5,
  // 0.32) is (110, 206.4).
  auto at = [&](float fx, float fy) { return point({rect.x0 + w * fx, rect.y0 + h * fy}); };
  const float line = std::max(0.5f, std::min(w, h) / 22);
  form.operators = num(line) + " w 1 j\n" + fillColor(color) + "0.25 0.25 0.25 RG\n";
  // Bubble with a tail at its lower left.
  form.operators += at(0.08f, 0.92f) + " m " + at(0.92f, 0.92f) + " l " + at(0.92f, 0.32f) + " l " + at(0.5f, 0.32f) +
                    " l " + at(0.22f, 0.08f) + " l " + at(0.28f, 0.32f) + " l " + at(0.08f, 0.32f) + " l h B\n";
  // Three strokes like lines of writing, inside the bubble's body, which spans 0.32 to 0.92 of the
  // height. They reuse its line width and grey.
  for (float y : {0.75f, 0.62f, 0.49f}) form.operators += at(0.22f, y) + " m " + at(0.78f, y) + " l S\n";
  return form;
}

}  // namespace pdf
