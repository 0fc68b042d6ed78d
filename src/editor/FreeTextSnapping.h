#pragma once
// Snapping a dragged text box to the other annotations of its page and to the page's text lines: edges,
// centre lines and the first baseline, within 6 view points. Pure functions in page space (y up); the
// editor view gathers the targets and draws the guides.
//
// Ties: near targets beat medium ones; among equals a candidate closer by more than 0.05 point wins; within
// 0.05 the kind weight decides (baseline 3, edges 2, centre 1), and a full tie keeps the earlier one.

#include <optional>
#include <vector>

#include "platform/gfx/Rect.h"

namespace editor::FreeTextEditorMetrics {

struct SnapTarget {
  gfx::Rect bounds;
  std::optional<double> baseline;
  bool baselineOnly = false;  // a text line: it offers its baseline only
};

struct Guide {
  gfx::Point start;
  gfx::Point end;
  bool column = false;  // an x snapped to a target at medium distance: drawn wider
};

enum class FeatureKind { min = 0, mid = 1, max = 2, baseline = 3 };

struct Feature {
  double value = 0;
  FeatureKind kind = FeatureKind::min;
  double spanMin = 0;  // the feature's box along the other axis
  double spanMax = 0;
};

enum class Proximity { near, medium, far };
enum class Axis { column, row };

// The reach of a snap in page units at a view scale: 6 view points; 120 at 0.05 or below, 6 when the scale
// is not a number.
double snapTolerance(double scale);

Proximity proximity(const gfx::Rect& dragged, const gfx::Rect& target, double tolerance);

// minX, maxX, midX, each spanning the rectangle's height.
std::vector<Feature> columnFeatures(const gfx::Rect& rect);
// minY, maxY, midY and the baseline when given, each spanning the rectangle's width.
std::vector<Feature> rowFeatures(std::optional<double> baseline, const gfx::Rect& rect);

struct AxisSnap {
  double delta = 0;
  Guide guide;
};
// The best snap of the dragged features along one axis, none when no target feature is within reach.
std::optional<AxisSnap> snapMove(const std::vector<Feature>& dragged, const std::vector<SnapTarget>& targets,
                                 Axis axis, const gfx::Rect& rect, double tolerance);

// How a box's first baseline sits: a fraction of its height, or one line of that ascender and descender
// centred vertically (page points; the descender below the baseline is negative).
struct BaselineStyle {
  std::optional<double> fraction;
  double ascender = 0;
  double descender = 0;
};
double boxBaseline(const gfx::Rect& rect, const BaselineStyle& style);

struct SnapResult {
  gfx::Rect rect;
  std::vector<Guide> guides;  // the column guide first
};

// A moved box: its columns and rows snapped independently. Snapping off or no targets: the rectangle as is.
SnapResult snapMovedFrame(const gfx::Rect& rect, std::optional<double> baseline,
                          const std::vector<SnapTarget>& targets, double tolerance, bool snapping);

struct MovingSides {
  bool left = false;
  bool right = false;
  bool bottom = false;
  bool top = false;
};
// A resized box: the one moving side of each axis snaps, never leaving a side shorter than minimumSize.
SnapResult snapResize(const BaselineStyle& style, MovingSides sides, const gfx::Rect& rect, double scale,
                      double minimumSize, const std::vector<SnapTarget>& targets, bool snapping);

}  // namespace editor::FreeTextEditorMetrics
