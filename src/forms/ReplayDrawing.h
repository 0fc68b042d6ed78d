#pragma once
// Draws a replayed appearance into a widget's rectangle: run origins and advances are mapped from the
// stream's transformed box onto the rectangle, while glyphs keep the run's own size. Any thread: a placement
// is plain data, and font lookups prefer the faces of the document the caller's font-owner scope names.

#include "forms/ReplayPlacements.h"
#include "platform/gfx/Rgba.h"

namespace gfx {
class Context;
}

namespace forms::AppearanceReplay {

// `target` is the widget's rectangle in the context's user space. A run without a drawing font and a
// character without glyphs are skipped; the characters after them keep their places.
void draw(const Placement& placement, gfx::Context& context, const gfx::Rect& target);

// The colour a run is filled with: black and near-black become the dark grey of printed worksheets.
gfx::Rgba runFillColor(const Run& run);

// Maps points of the stream's space onto the target rectangle.
struct PlacementMapping {
  gfx::Affine matrix;
  gfx::Rect box;     // the stream's box transformed by its matrix
  gfx::Rect target;  // standardised
  double sx = 1, sy = 1;

  PlacementMapping(const Placement& placement, const gfx::Rect& target);
  gfx::Point map(gfx::Point streamPoint) const;
  // The rectangle spanned by the mapped minimum and maximum corners.
  gfx::Rect mapCorners(const gfx::Rect& streamRect) const;
};

}  // namespace forms::AppearanceReplay
