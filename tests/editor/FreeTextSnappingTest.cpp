// Snapping a dragged text box: reach at each zoom, how near a target is, which candidate wins a tie, what text
// lines offer, the smallest box a resize may snap to, and how far a guide runs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "editor/FreeTextSnapping.h"

namespace editor {
namespace {

namespace M = FreeTextEditorMetrics;

// The dragged box in every case: left 100, right 200, bottom 500, top 540.
constexpr gfx::Rect kDragged{100, 500, 100, 40};

M::SnapTarget box(const gfx::Rect& bounds, std::optional<double> baseline = std::nullopt) {
  return {bounds, baseline, false};
}
M::SnapTarget textLine(const gfx::Rect& bounds) {
  return {bounds, bounds.minY() + std::min(4.0, 0.22 * bounds.height), true};
}

M::SnapResult move(const std::vector<M::SnapTarget>& targets, double scale = 1,
                   std::optional<double> baseline = std::nullopt) {
  return M::snapMovedFrame(kDragged, baseline, targets, M::snapTolerance(scale), true);
}

TEST(FreeTextSnapping, ReachIsSixViewPointsAtEveryZoom) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double scale;
    double tolerance;
  };
  for (const Case& c : {Case{1, 6}, Case{2, 3}, Case{0.5, 12}, Case{0.05, 120}, Case{0.01, 120}, Case{0, 120},
                        Case{nan, 6}, Case{inf, 6}})
    EXPECT_DOUBLE_EQ(M::snapTolerance(c.scale), c.tolerance) << c.scale;

  // A near box below whose left edge lies `offset` points right of the dragged box's.
  struct Snap {
    double scale;
    double offset;
    bool snaps;
  };
  const Snap snaps[] = {{1, 6, true}, {1, 7, false}, {1, -6, true}, {2, 3, true}, {2, 3.5, false},
                        {0.05, 40, true}};
  for (const Snap& c : snaps) {
    // Wide enough that its right edge and centre stay out of reach.
    const M::SnapResult result = move({box({100 + c.offset, 450, 260, 40})}, c.scale);
    const std::string label = "scale " + std::to_string(c.scale) + " offset " + std::to_string(c.offset);
    EXPECT_DOUBLE_EQ(result.rect.x, c.snaps ? 100 + c.offset : 100) << label;
    if (c.scale < 1) continue;  // 120 points reach the target's rows too
    EXPECT_EQ(result.guides.size(), c.snaps ? 1u : 0u) << label;
    EXPECT_DOUBLE_EQ(result.rect.y, 500) << label << ": rows stay";
  }
}

TEST(FreeTextSnapping, ProximityFollowsTheGapsBetweenTheBoxes) {
  struct Case {
    const char* what;
    gfx::Rect target;
    M::Proximity expected;
  };
  const Case cases[] = {
      {"beside at the same height, far across", {900, 510, 50, 20}, M::Proximity::near},
      {"6 above", {100, 546, 50, 20}, M::Proximity::near},
      {"12 below, 48 across", {248, 468, 50, 20}, M::Proximity::near},
      {"12 below, 49 across", {249, 468, 50, 20}, M::Proximity::medium},
      {"60 above", {100, 600, 50, 20}, M::Proximity::medium},
      {"80 below", {100, 400, 50, 20}, M::Proximity::medium},
      {"100 above", {100, 640, 50, 20}, M::Proximity::far},
  };
  for (const Case& c : cases) EXPECT_EQ(M::proximity(kDragged, c.target, 6), c.expected) << c.what;
  EXPECT_EQ(M::proximity(kDragged, {100, 640, 50, 20}, 12), M::Proximity::medium) << "10t outgrows 80 at 12";
}

TEST(FreeTextSnapping, DistantBoxesSnapColumnsOnlyAndGetTheWideGuide) {
  struct Case {
    const char* what;
    gfx::Rect target;
    bool snaps;
    bool column;
  };
  const Case cases[] = {
      {"100 above: far", {103, 640, 260, 20}, false, false},
      {"60 above: medium", {103, 600, 260, 20}, true, true},
      {"10 below: near", {103, 480, 260, 10}, true, false},
  };
  for (const Case& c : cases) {
    const M::SnapResult result = move({box(c.target)});
    ASSERT_EQ(result.guides.size(), c.snaps ? 1u : 0u) << c.what;
    EXPECT_DOUBLE_EQ(result.rect.x, c.snaps ? 103 : 100) << c.what;
    if (c.snaps) {
      EXPECT_EQ(result.guides[0].column, c.column) << c.what;
    }
  }
}

TEST(FreeTextSnapping, TiesGoToTheNearerTierThenTheHeavierKindThenTheFirstFound) {
  struct Case {
    const char* what;
    std::vector<M::SnapTarget> targets;
    M::Axis axis;
    double delta;
  };
  const M::SnapTarget centre200{box({132, 500, 40, 40})};            // midX 152: 2.00 off the centre
  const M::SnapTarget left204{box({102.04, 450, 300, 40})};          // minX 102.04: 2.04 off the left edge
  const M::SnapTarget leftPlus2{box({102, 450, 300, 40})};           // +2 off the left edge
  const M::SnapTarget leftMinus2{box({98, 450, 300, 40})};           // -2 off the left edge
  const M::SnapTarget mediumLeft1{box({101, 600, 300, 20})};         // 1 off, but medium
  const M::SnapTarget nearLeft5{box({105, 450, 300, 40})};           // 5 off, near
  const M::SnapTarget bottom200{box({400, 498, 50, 100})};           // minY 498: 2.00 off the bottom
  const M::SnapTarget baseline204{box({600, 480, 50, 100}, 518.04)}; // 2.04 off the baseline 516
  const Case cases[] = {
      {"an edge 2.04 over a centre 2.00", {centre200, left204}, M::Axis::column, 2.04},
      {"the same, other order", {left204, centre200}, M::Axis::column, 2.04},
      {"a full tie: the first found", {leftPlus2, leftMinus2}, M::Axis::column, 2},
      {"a full tie, other order", {leftMinus2, leftPlus2}, M::Axis::column, -2},
      {"near 5 over medium 1", {mediumLeft1, nearLeft5}, M::Axis::column, 5},
      {"a baseline 2.04 over an edge 2.00", {bottom200, baseline204}, M::Axis::row, 2.04},
  };
  for (const Case& c : cases) {
    const auto features = c.axis == M::Axis::column ? M::columnFeatures(kDragged) : M::rowFeatures(516.0, kDragged);
    const auto snap = M::snapMove(features, c.targets, c.axis, kDragged, 6);
    ASSERT_TRUE(snap) << c.what;
    EXPECT_NEAR(snap->delta, c.delta, 1e-9) << c.what;
  }
}

TEST(FreeTextSnapping, TextLinesOfferTheirBaselineButNeverTheirEdges) {
  // A 14-point line box from 510: its baseline 513.08, its left edge 3 points right of the box's.
  const M::SnapTarget line = textLine({103, 510, 200, 14});
  const M::BaselineStyle style{std::nullopt, 10, -2};  // the box's baseline: 500 + (40 - 12) / 2 + 2 = 516
  ASSERT_DOUBLE_EQ(M::boxBaseline(kDragged, style), 516);

  const M::SnapResult moved = move({line}, 1, M::boxBaseline(kDragged, style));
  ASSERT_EQ(moved.guides.size(), 1u);
  EXPECT_DOUBLE_EQ(moved.rect.x, 100) << "no column snap to a text line";
  EXPECT_NEAR(moved.rect.y, 500 - 2.92, 1e-9);
  EXPECT_NEAR(moved.guides[0].start.y, 513.08, 1e-9);

  // Resizing the left side does not meet the line's left edge either.
  const M::SnapResult left = M::snapResize(style, {true, false, false, false}, kDragged, 1, 8, {line}, true);
  EXPECT_EQ(left.rect, kDragged);
  EXPECT_TRUE(left.guides.empty());

  // Resizing the top lands the baseline on the line's: with the line centred the top moves twice as far.
  const M::SnapResult top = M::snapResize(style, {false, false, false, true}, kDragged, 1, 8, {line}, true);
  ASSERT_EQ(top.guides.size(), 1u);
  EXPECT_NEAR(M::boxBaseline(top.rect, style), 513.08, 1e-9);
  EXPECT_DOUBLE_EQ(top.rect.minY(), 500) << "the bottom stays";

  // With a fraction the baseline follows it.
  const M::BaselineStyle fraction{0.25, 0, 0};
  const M::SnapResult bottom = M::snapResize(fraction, {false, false, true, false}, kDragged, 1, 8,
                                             {box({400, 480, 50, 100}, 512)}, true);
  EXPECT_NEAR(M::boxBaseline(bottom.rect, fraction), 512, 1e-9);
  EXPECT_DOUBLE_EQ(bottom.rect.maxY(), 540) << "the top stays";
}

TEST(FreeTextSnapping, AResizeNeverSnapsTheBoxBelowTheSmallestSide) {
  const gfx::Rect low{100, 500, 100, 8};  // top at 508
  struct Case {
    double targetTop;
    double height;
  };
  for (const Case& c : {Case{503, 8}, Case{507.98, 8}, Case{507.995, 7.995}, Case{512, 12}}) {
    const M::SnapTarget beside = box(gfx::Rect::fromEdges(300, 420, 350, c.targetTop));
    const M::SnapResult result = M::snapResize({}, {false, false, false, true}, low, 1, 8, {beside}, true);
    EXPECT_NEAR(result.rect.height, c.height, 1e-9) << c.targetTop;
    EXPECT_DOUBLE_EQ(result.rect.minY(), 500) << c.targetTop;
    EXPECT_GE(result.rect.height, 7.99) << c.targetTop;
  }
  // The left side the same way: a target left edge that leaves 3 points is no candidate.
  const M::SnapResult narrow =
      M::snapResize({}, {true, false, false, false}, {100, 500, 8, 40}, 1, 8, {box({105, 450, 300, 40})}, true);
  EXPECT_DOUBLE_EQ(narrow.rect.width, 8);
}

TEST(FreeTextSnapping, SnappingOffGivesTheRawRectangleAndNoGuides) {
  const std::vector<M::SnapTarget> targets{box({103, 450, 260, 40}), box({400, 497, 50, 100}, 514)};
  const M::SnapResult on = M::snapMovedFrame(kDragged, 516.0, targets, 6, true);
  ASSERT_NE(on.rect, kDragged);
  const M::SnapResult off = M::snapMovedFrame(kDragged, 516.0, targets, 6, false);
  EXPECT_EQ(off.rect, kDragged);
  EXPECT_TRUE(off.guides.empty());
  const M::SnapResult resized = M::snapResize({}, {true, false, false, true}, kDragged, 1, 8, targets, false);
  EXPECT_EQ(resized.rect, kDragged);
  EXPECT_TRUE(resized.guides.empty());
  EXPECT_EQ(M::snapMovedFrame(kDragged, 516.0, {}, 6, true).rect, kDragged) << "no targets";
}

TEST(FreeTextSnapping, AGuideRunsSixViewPointsPastTheBoxesItJoins) {
  // At zoom 2 the reach is 3 page points. The near box snaps the left edge to 102; a far box whose left edge is
  // 0.3 away joins the guide, one 0.5 away does not.
  const std::vector<M::SnapTarget> targets{box({102, 450, 300, 40}), box({102.3, 100, 50, 20}),
                                           box({102.5, 900, 50, 20})};
  const M::SnapResult result = move(targets, 2);
  ASSERT_EQ(result.guides.size(), 1u);
  const M::Guide& guide = result.guides[0];
  EXPECT_DOUBLE_EQ(guide.start.x, 102);
  EXPECT_DOUBLE_EQ(guide.end.x, 102);
  EXPECT_DOUBLE_EQ(guide.start.y, 100 - 3);
  EXPECT_DOUBLE_EQ(guide.end.y, 540 + 3);
  EXPECT_FALSE(guide.column);

  // A row guide runs across in the same way.
  const M::SnapResult row = move({box({400, 501, 50, 100}), box({-50, 501.2, 20, 20})}, 1);
  ASSERT_EQ(row.guides.size(), 1u);
  EXPECT_DOUBLE_EQ(row.guides[0].start.x, -50 - 6);
  EXPECT_DOUBLE_EQ(row.guides[0].end.x, 450 + 6);
  EXPECT_DOUBLE_EQ(row.guides[0].start.y, 501);
}

}  // namespace
}  // namespace editor
