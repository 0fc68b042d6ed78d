#pragma once
// The geometry of a text box's inline editor: its frame and turn on rotated pages, the page-to-view scale the
// box's font is drawn at, and where the text sits inside the editor. Pure functions, view units throughout.

#include "platform/gfx/Rect.h"

namespace editor::FreeTextEditorMetrics {

struct Frame {
  gfx::Rect frame;       // before the turn, centred on the box
  double rotation = 0;   // degrees: -90, -180, -270 or 0
};

// The editor's frame for a box shown at `rect` on a page of that /Rotate: its sides swap for 90 and 270, its
// centre stays the box's. Rotations that are not multiples of 90 count as none.
Frame editorFrame(int pageRotation, const gfx::Rect& rect);

// View units per page point from the page's size (unturned) and its size in the view; at least 0.05.
double scale(int pageRotation, const gfx::Size& pageSize, const gfx::Size& viewSize);

enum class AlignmentKind { left = 0, centre = 1, right = 2 };

// The text's rectangle inside an editor of that size, y measured down from the top: `top` is the distance from
// the editor's top to the first line's top, `inset` the text's distance from the box's left edge.
gfx::Rect textRect(AlignmentKind kind, double width, double height, double top, double inset);

}  // namespace editor::FreeTextEditorMetrics
