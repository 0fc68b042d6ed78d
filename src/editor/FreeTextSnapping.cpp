/*
 * Finds the small shifts that line a moved or resized text box up with nearby annotations and text
 * baselines, and builds the guides that show them. Rectangles are broken into features, each a
 * value on one axis with a span on the other, and the box's features are compared with target
 * features of the same kind. Candidates within reach are ranked by proximity, distance and kind. A
 * move shifts the whole box once per axis, while a resize moves one side per axis and may solve
 * for the side that brings the baseline onto a target's. No state is kept between calls.
 */
#include "editor/FreeTextSnapping.h"

#include <algorithm>
#include <cmath>

namespace editor::FreeTextEditorMetrics {
namespace {

// Reaches are compared with this much slack so that a feature exactly at the tolerance still snaps.
constexpr double kReachSlack = 0.001;
// Distances this close count as a tie, decided by the kind of feature.
constexpr double kDistanceTie = 0.05;
// Target features this close to the snapped value join its guide.
constexpr double kSpanJoin = 0.4;
// Reaches of "near" and "medium", in page points, before the tolerance outgrows them.
constexpr double kNearAcross = 48;
constexpr double kNearAlong = 12;
// With the multiples used in proximity(), the tolerance outgrows the two near reaches above 6 and
// this one above 8.
constexpr double kMediumAlong = 80;

// The rank is not the enumerator's own number: min is 0 there, yet it outranks mid here.
int weight(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::mid: return 1;
    case FeatureKind::baseline: return 3;
    case FeatureKind::min:
    case FeatureKind::max: break;
  }
  return 2;
}

// The empty distance between two intervals, 0 when they touch or overlap: 0 to 10 against 15 to 20
// gives 5. Both intervals must be in ascending order, hence the standardized rectangles in
// proximity().
double gap(double draggedMin, double draggedMax, double targetMin, double targetMax) {
  if (targetMin > draggedMax) return targetMin - draggedMax;
  if (targetMax < draggedMin) return draggedMin - targetMax;
  return 0;
}

// What a target offers along an axis: a text line only its baseline, and only for rows.
std::vector<Feature> targetFeatures(const SnapTarget& target, Axis axis) {
  if (target.baselineOnly) {
    if (axis == Axis::column || !target.baseline) return {};
    return {{*target.baseline, FeatureKind::baseline, target.bounds.minX(), target.bounds.maxX()}};
  }
  return axis == Axis::column ? columnFeatures(target.bounds) : rowFeatures(target.baseline, target.bounds);
}

// A possible shift of the box along one axis. The span is the dragged box's own; the targets'
// spans are joined to it once the winner is known.
struct Candidate {
  double delta = 0;
  double value = 0;
  int tier = 0;
  FeatureKind kind = FeatureKind::min;
  double spanMin = 0;
  double spanMax = 0;
};

// Within a tier, a slightly farther candidate can still win by kind: an edge 1.03 away replaces a
// centre 1.00 away, because the difference is under 0.05 and 2 outweighs 1.
bool replaces(const Candidate& later, const Candidate& best) {
  if (later.tier != best.tier) return later.tier > best.tier;
  const double bestDistance = std::abs(best.delta);
  const double distance = std::abs(later.delta);
  if (bestDistance > distance + kDistanceTie) return true;
  if (std::abs(bestDistance - distance) <= kDistanceTie) return weight(later.kind) > weight(best.kind);
  return false;
}

// The line runs past the span by the tolerance at both ends: a column at 100 spanning 20 to 60
// with tolerance 6 goes from y 14 to y 66. The column argument is the wide-drawing flag, not the
// axis.
Guide guideAt(Axis axis, double value, double spanMin, double spanMax, double tolerance, bool column) {
  if (axis == Axis::column) return {{value, spanMin - tolerance}, {value, spanMax + tolerance}, column};
  return {{spanMin - tolerance, value}, {spanMax + tolerance, value}, column};
}

}  // namespace

double snapTolerance(double scale) {
  // Tested first because a NaN would fail the next comparison and come out of the division as a
  // NaN tolerance.
  if (!std::isfinite(scale)) return 6;
  // The cap meets the division at 6 / 0.05 = 120, so the tolerance does not jump there, and zero
  // or negative scales never reach the division. At scale 2 the result is 3.
  if (scale <= 0.05) return 120;
  return 6 / scale;
}

Proximity proximity(const gfx::Rect& dragged, const gfx::Rect& target, double tolerance) {
  const gfx::Rect d = dragged.standardized(), t = target.standardized();
  const double vertical = gap(d.minY(), d.maxY(), t.minY(), t.maxY());
  const double horizontal = gap(d.minX(), d.maxX(), t.minX(), t.maxX());
  // A small vertical gap is enough by itself, so a target in the same row is near however far to
  // the side it lies.
  if (vertical <= tolerance + kReachSlack) return Proximity::near;
  // At tolerance 6, a target 10 away vertically and 40 horizontally is near; at 60 horizontally it
  // falls through to medium, which looks at the vertical gap alone.
  if (horizontal <= std::max(kNearAcross, 8 * tolerance) && vertical <= std::max(kNearAlong, 2 * tolerance))
    return Proximity::near;
  if (vertical <= std::max(kMediumAlong, 10 * tolerance)) return Proximity::medium;
  return Proximity::far;
}

std::vector<Feature> columnFeatures(const gfx::Rect& rect) {
  const gfx::Rect r = rect.standardized();
  return {{r.minX(), FeatureKind::min, r.minY(), r.maxY()},
          {r.maxX(), FeatureKind::max, r.minY(), r.maxY()},
          {r.midX(), FeatureKind::mid, r.minY(), r.maxY()}};
}

std::vector<Feature> rowFeatures(std::optional<double> baseline, const gfx::Rect& rect) {
  const gfx::Rect r = rect.standardized();
  std::vector<Feature> features{{r.minY(), FeatureKind::min, r.minX(), r.maxX()},
                                {r.maxY(), FeatureKind::max, r.minX(), r.maxX()},
                                {r.midY(), FeatureKind::mid, r.minX(), r.maxX()}};
  // Added last, so the edges and the centre are compared before the baseline; the order matters
  // where a full tie keeps the earlier candidate.
  if (baseline) features.push_back({*baseline, FeatureKind::baseline, r.minX(), r.maxX()});
  return features;
}

std::optional<AxisSnap> snapMove(const std::vector<Feature>& dragged, const std::vector<SnapTarget>& targets,
                                 Axis axis, const gfx::Rect& rect, double tolerance) {
  // A target's tier and features are the same for every dragged feature.
  struct Offer {
    int tier;
    std::vector<Feature> features;
  };
  std::vector<Offer> offers;
  offers.reserve(targets.size());
  for (const SnapTarget& target : targets) {
    const Proximity near = proximity(rect, target.bounds, tolerance);
    int tier = near == Proximity::near ? 2 : 1;
    // Medium targets count for columns but not for rows, so a box can line up with the left edge
    // of one well above it without its height being pulled about. Tier 0 gets no features and so
    // cannot win.
    if (near == Proximity::far || (near == Proximity::medium && axis == Axis::row)) tier = 0;
    offers.push_back({tier, tier > 0 ? targetFeatures(target, axis) : std::vector<Feature>{}});
  }

  std::optional<Candidate> best;
  for (const Feature& f : dragged)
    for (const Offer& offer : offers)
      for (const Feature& g : offer.features) {
        // Only like kinds meet: a left edge snaps to a left edge, not to a right one. With edges
        // at 100 and 103 and a tolerance of 6, the delta is +3, the shift to add to the box.
        if (g.kind != f.kind || std::abs(g.value - f.value) > tolerance + kReachSlack) continue;
        const Candidate candidate{g.value - f.value, g.value, offer.tier, f.kind, f.spanMin, f.spanMax};
        if (!best || replaces(candidate, *best)) best = candidate;
      }
  if (!best) return std::nullopt;

  // The second pass starts from the dragged box's span and ignores the tiers, so a far target
  // whose feature is within 0.4 of the snapped value lengthens the guide although it could not
  // attract the box.
  double spanMin = best->spanMin, spanMax = best->spanMax;
  for (const SnapTarget& target : targets)
    for (const Feature& g : targetFeatures(target, axis))
      if (g.kind == best->kind && std::abs(g.value - best->value) <= kSpanJoin) {
        spanMin = std::min(spanMin, g.spanMin);
        spanMax = std::max(spanMax, g.spanMax);
      }
  const bool column = axis == Axis::column && best->tier == 1;
  return AxisSnap{best->delta, guideAt(axis, best->value, spanMin, spanMax, tolerance, column)};
}

double boxBaseline(const gfx::Rect& rect, const BaselineStyle& style) {
  const gfx::Rect r = rect.standardized();
  // The fraction counts from the bottom edge, since y points up.
  if (style.fraction) return r.minY() + *style.fraction * r.height;
  // The line's height is the ascender minus the negative descender, and half the remaining space
  // lies below it. For minY 0, height 20, ascender 9 and descender -3, that is (20 - 12) / 2 + 3 =
  // 7.
  return r.minY() + (r.height - (style.ascender - style.descender)) / 2 - style.descender;
}

SnapResult snapMovedFrame(const gfx::Rect& rect, std::optional<double> baseline,
                          const std::vector<SnapTarget>& targets, double tolerance, bool snapping) {
  if (!snapping || targets.empty()) return {rect, {}};
  SnapResult result{rect, {}};
  // Both axes are measured on the unsnapped rectangle, so a column snap cannot change which row is
  // chosen.
  const auto column = snapMove(columnFeatures(rect), targets, Axis::column, rect, tolerance);
  const auto row = snapMove(rowFeatures(baseline, rect), targets, Axis::row, rect, tolerance);
  if (column) result.guides.push_back(column->guide);
  if (row) result.guides.push_back(row->guide);
  result.rect = rect.offsetBy(column ? column->delta : 0, row ? row->delta : 0);
  return result;
}

namespace {

// A possible new place for one side. For a baseline, delta and move differ: a centred line follows
// at half the side's travel, so a baseline 1 away needs a move of 2.
struct ResizeCandidate {
  double delta = 0;  // what decides between candidates: the side's or the baseline's distance
  double move = 0;   // how far the moving side goes
  double value = 0;
  int tier = 0;
  FeatureKind kind = FeatureKind::min;
};

int tierOf(Proximity near) { return near == Proximity::near ? 2 : near == Proximity::medium ? 1 : 0; }

// The one moving side of left and right, snapped to the same side of other annotations (never text lines).
std::optional<Guide> snapHorizontal(const MovingSides& sides, const gfx::Rect& r, double tolerance, double smallest,
                                    const std::vector<SnapTarget>& targets, gfx::Rect& result) {
  const bool left = sides.left;
  const FeatureKind kind = left ? FeatureKind::min : FeatureKind::max;
  const double side = left ? r.minX() : r.maxX();
  std::optional<ResizeCandidate> best;
  for (const SnapTarget& target : targets) {
    const int tier = tierOf(proximity(r, target.bounds, tolerance));
    if (tier == 0 || target.baselineOnly) continue;
    for (const Feature& g : columnFeatures(target.bounds)) {
      if (g.kind != kind) continue;
      const double d = g.value - side;
      // The opposite side stays put, so a positive d shrinks the box on the left and widens it on
      // the right: at width 50, d = 3 gives 47 or 53. Candidates that end too narrow are dropped
      // here so that another can still win.
      const double width = left ? r.maxX() - (r.minX() + d) : r.width + d;
      if (std::abs(d) > tolerance + kReachSlack || width < smallest) continue;
      const ResizeCandidate candidate{d, d, g.value, tier, kind};
      // Kinds need no weighing, as the candidates all share one; a tie within 0.05 keeps the
      // earlier target.
      if (!best || candidate.tier > best->tier ||
          (candidate.tier == best->tier && std::abs(best->delta) > std::abs(d) + kDistanceTie))
        best = candidate;
    }
  }
  if (!best) return std::nullopt;
  double spanMin = r.minY(), spanMax = r.maxY();
  for (const SnapTarget& target : targets) {
    const double targetSide = left ? target.bounds.minX() : target.bounds.maxX();
    if (std::abs(targetSide - best->value) > kSpanJoin) continue;
    spanMin = std::min(spanMin, target.bounds.minY());
    spanMax = std::max(spanMax, target.bounds.maxY());
  }
  if (left) {
    // The width is taken from the old right edge, which therefore does not move.
    result.x = r.minX() + best->move;
    result.width = r.maxX() - result.x;
  } else {
    result.width = r.width + best->move;
  }
  return guideAt(Axis::column, best->value, spanMin, spanMax, tolerance, false);
}

// Where the moving side goes to put the box's first baseline on `line`; none when it cannot.
std::optional<double> sideForBaseline(bool top, double line, const gfx::Rect& r, const BaselineStyle& style) {
  if (const auto f = style.fraction) {
    if (top) {
      // With a fraction near 0 the baseline sits on the bottom edge, so moving the top cannot
      // shift it and the division would blow up. The check for 1 below is the mirror case for a
      // moving bottom.
      if (std::abs(*f) <= 0.001) return std::nullopt;
      // Solves line = minY * (1 - f) + maxY * f for the moving side. With minY 0, f 0.8 and a line
      // at 84, the top goes to 105.
      return (line - r.minY() * (1 - *f)) / *f;
    }
    if (std::abs(1 - *f) <= 0.001) return std::nullopt;
    return (line - r.maxY() * *f) / (1 - *f);
  }
  // A centred line's baseline is the box's middle plus this constant, so the moving side is twice
  // (line - c) less the fixed side. With ascender 9 and descender -3, c is -3; a box from 0 to 20
  // has its baseline at 7, and a line at 8 puts the top at 22.
  const double c = -(style.ascender - style.descender) / 2 - style.descender;
  return 2 * (line - c) - (top ? r.minY() : r.maxY());
}

// The one moving side of bottom and top, snapped to near targets' sides, or moved so that the box's baseline
// lands on a target's baseline.
std::optional<Guide> snapVertical(const BaselineStyle& style, const MovingSides& sides, const gfx::Rect& r,
                                  double tolerance, double smallest, const std::vector<SnapTarget>& targets,
                                  gfx::Rect& result) {
  const bool top = sides.top;
  const FeatureKind kind = top ? FeatureKind::max : FeatureKind::min;
  const double side = top ? r.maxY() : r.minY();
  const double baseline = boxBaseline(r, style);
  const auto heightAfter = [&](double newSide) { return top ? newSide - r.minY() : r.maxY() - newSide; };

  std::optional<ResizeCandidate> best;
  // Only near targets get this far, so distance decides without a tier check, and within 0.05 a
  // baseline beats a side.
  const auto offer = [&best](const ResizeCandidate& candidate) {
    if (!best) {
      best = candidate;
      return;
    }
    const double bestDistance = std::abs(best->delta), distance = std::abs(candidate.delta);
    if (bestDistance > distance + kDistanceTie ||
        (std::abs(bestDistance - distance) <= kDistanceTie && candidate.kind == FeatureKind::baseline &&
         best->kind != FeatureKind::baseline))
      best = candidate;
  };
  for (const SnapTarget& target : targets) {
    if (proximity(r, target.bounds, tolerance) != Proximity::near) continue;
    for (const Feature& g : rowFeatures(target.baseline, target.bounds)) {
      if (g.kind == kind) {
        const double d = g.value - side;
        if (std::abs(d) <= tolerance + kReachSlack && heightAfter(side + d) >= smallest)
          offer({d, d, g.value, 2, kind});
      } else if (g.kind == FeatureKind::baseline) {
        const double d = g.value - baseline;
        // Reach is measured at the baseline, so the side itself may travel farther than the
        // tolerance.
        if (std::abs(d) > tolerance + kReachSlack) continue;
        const std::optional<double> newSide = sideForBaseline(top, g.value, r, style);
        if (newSide && heightAfter(*newSide) >= smallest) offer({d, *newSide - side, g.value, 2, FeatureKind::baseline});
      }
    }
  }
  if (!best) return std::nullopt;

  double spanMin = r.minX(), spanMax = r.maxX();
  for (const SnapTarget& target : targets)
    for (const Feature& g : rowFeatures(target.baseline, target.bounds))
      if (g.kind == best->kind && std::abs(g.value - best->value) <= kSpanJoin) {
        spanMin = std::min(spanMin, target.bounds.minX());
        spanMax = std::max(spanMax, target.bounds.maxX());
      }
  const double height = heightAfter(side + best->move);
  if (height >= smallest) {
    // When the bottom moves, y and height change together so that the top edge stays where it was.
    if (!top) result.y = r.minY() + best->move;
    result.height = height;
  }
  return guideAt(Axis::row, best->value, spanMin, spanMax, tolerance, false);
}

}  // namespace

SnapResult snapResize(const BaselineStyle& style, MovingSides sides, const gfx::Rect& rect, double scale,
                      double minimumSize, const std::vector<SnapTarget>& targets, bool snapping) {
  if (!snapping || targets.empty()) return {rect, {}};
  const double tolerance = snapTolerance(scale);
  // The slack lets a box that is exactly at the minimum size pass despite floating-point rounding.
  const double smallest = minimumSize - 0.01;
  const gfx::Rect r = rect.standardized();
  // From here on the result is standardized, whereas the early return hands the rectangle back
  // untouched.
  SnapResult result{r, {}};
  // Equal flags mean that neither or both sides move, and that axis is left alone. A corner drag
  // passes both tests, and the two calls write separate fields of the result.
  if (sides.left != sides.right)
    if (auto guide = snapHorizontal(sides, r, tolerance, smallest, targets, result.rect))
      result.guides.push_back(*guide);
  if (sides.bottom != sides.top)
    if (auto guide = snapVertical(style, sides, r, tolerance, smallest, targets, result.rect))
      result.guides.push_back(*guide);
  return result;
}

}  // namespace editor::FreeTextEditorMetrics
