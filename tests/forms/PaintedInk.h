#pragma once
// Where a drawing really leaves ink, read back from pixels: MuPDF's bounding-box device bounds each glyph by
// its font's bounding box plus a point of slack and a stroke by its miter limit, which is too coarse to
// check placement to a fraction of a point.

#include <functional>
#include <optional>

#include "platform/gfx/Context.h"
#include "platform/gfx/Rect.h"

namespace formstest {

inline constexpr double kInkPixelsPerPoint = 8;

// The smallest rectangle of the pixels the drawing touches within `area` (user space), drawn at
// kInkPixelsPerPoint; nothing when it touches none. Exact to one pixel.
std::optional<gfx::Rect> paintedInk(const std::function<void(gfx::Context&)>& draw, const gfx::Rect& area);

}  // namespace formstest
