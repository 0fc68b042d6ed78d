#pragma once
// Strokes as the ink annotations and the stored signature keep them: straight lines between points.

#include <vector>

#include "platform/gfx/Path.h"
#include "platform/pdf/AnnotationTypes.h"

namespace editor {

// One polyline per subpath, through the end point of every segment: curves become straight lines through
// their end points, and a close goes back to the subpath's start.
std::vector<pdf::InkPath> polylines(const gfx::Path& path);
// The other way: a move to the first point and a line to each one after it (an empty path for none).
gfx::Path polylinePath(const std::vector<gfx::Point>& points);

}  // namespace editor
