/*
 * Converts between drawing paths and lists of points. One direction keeps just the end point of
 * each segment, so curves become straight chords; the other joins points into a single open path.
 */
#include "editor/Polylines.h"

namespace editor {

std::vector<pdf::InkPath> polylines(const gfx::Path& path) {
  std::vector<pdf::InkPath> lines;
  gfx::Point start;
  // Paths start with a move; a hand-made element list might not.
  auto current = [&]() -> pdf::InkPath& {
    if (lines.empty()) lines.emplace_back();
    return lines.back();
  };
  for (const gfx::Path::Element& e : path.elements()) {
    switch (e.verb) {
      case gfx::Path::Verb::move:
        // Remembered for a later close, which appends it: a move to A, lines to B and C and a
        // close give A, B, C, A.
        start = e.points[0];
        lines.push_back({start});
        break;
      case gfx::Path::Verb::line:
        current().push_back(e.points[0]);
        break;
      case gfx::Path::Verb::quad:
        current().push_back(e.points[1]);
        break;
      case gfx::Path::Verb::cubic:
        current().push_back(e.points[2]);
        break;
      case gfx::Path::Verb::close:
        current().push_back(start);
        break;
    }
  }
  return lines;
}

gfx::Path polylinePath(const std::vector<gfx::Point>& points) {
  gfx::Path path;
  // No points give an empty path, and a single point gives a move without a line.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0)
      path.moveTo(points[i]);
    else
      path.lineTo(points[i]);
  }
  return path;
}

}  // namespace editor
