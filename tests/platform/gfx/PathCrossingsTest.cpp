// The exact winding test: its ties on the outline, and random outlines against an independent winding number.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/gfx/RandomOutlines.h"
#include "platform/gfx/PathCrossings.h"

namespace {

using gfx::Path;
using gfx::Point;

Path square(bool counterClockwise) {
  Path p;
  p.moveTo({0, 0});
  if (counterClockwise) {
    p.lineTo({10, 0});
    p.lineTo({10, 10});
    p.lineTo({0, 10});
  } else {
    p.lineTo({0, 10});
    p.lineTo({10, 10});
    p.lineTo({10, 0});
  }
  p.close();
  return p;
}

TEST(PathCrossings, PointsOnTheOutlineAreOutside) {
  Path withHole = square(true);
  // A diamond hole wound the other way, its top corner at (5, 8) and bottom corner at (5, 2).
  withHole.moveTo({5, 2});
  withHole.lineTo({3, 5});
  withHole.lineTo({5, 8});
  withHole.lineTo({7, 5});
  withHole.close();
  Path triangle;
  triangle.moveTo({0, 0});
  triangle.lineTo({10, 0});
  triangle.lineTo({5, 10});  // left open: the fill closes it
  Path bowl;  // a quadratic whose lowest point (5, 0) touches the row y = 0
  bowl.moveTo({0, 10});
  bowl.quadTo({5, -10}, {10, 10});
  bowl.close();

  struct Case {
    const char* label;
    const Path& path;
    Point p;
    bool inside;
  };
  const Path ccw = square(true), cw = square(false);
  const Case cases[] = {
      {"middle, counter-clockwise", ccw, {5, 5}, true},
      {"middle, clockwise", cw, {5, 5}, true},
      {"left edge", ccw, {0, 5}, false},
      {"right edge", cw, {10, 5}, false},
      {"bottom edge", ccw, {5, 0}, false},
      {"bottom edge, clockwise", cw, {5, 0}, false},
      {"top edge", ccw, {5, 10}, false},
      {"corner", ccw, {0, 0}, false},
      {"just inside the bottom edge", ccw, {5, 1e-9}, true},
      {"just outside the right edge", ccw, {10 + 1e-9, 5}, false},
      {"inside the hole", withHole, {5, 5}, false},
      {"hole's bottom corner", withHole, {5, 2}, false},
      {"hole's top corner", withHole, {5, 8}, false},
      {"beside the hole's top corner", withHole, {4.9, 8}, true},
      {"beside the hole's bottom corner", withHole, {5.1, 2}, true},
      {"unclosed triangle, inside near the closing edge", triangle, {3, 5.9}, true},
      {"unclosed triangle, on the closing edge", triangle, {2.5, 5}, false},
      {"unclosed triangle, apex", triangle, {5, 10}, false},
      {"bowl's lowest point", bowl, {5, 0}, false},
      {"just above the bowl's lowest point", bowl, {5, 0.01}, true},
      {"beside the bowl's lowest point", bowl, {4.9, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path.contains(c.p), c.inside) << c.label;
}

TEST(PathCrossings, OverlappingSubpathsFollowTheNonZeroRule) {
  Path twice = square(true);
  twice.addPath(square(true), gfx::Affine::translation(5, 0));
  Path cancelled = square(true);
  cancelled.addPath(square(false), gfx::Affine::translation(5, 0));
  EXPECT_TRUE(twice.contains({7, 5}));       // winding 2
  EXPECT_FALSE(cancelled.contains({7, 5}));  // +1 - 1
  EXPECT_TRUE(cancelled.contains({2, 5}));
  EXPECT_TRUE(cancelled.contains({12, 5}));
  EXPECT_FALSE(Path().contains({0, 0}));
}

TEST(PathCrossings, DegenerateAndTurningCurves) {
  Path flat;  // a quadratic whose control point lies on its chord: no area
  flat.moveTo({0, 0});
  flat.quadTo({5, 0}, {10, 0});
  flat.close();
  EXPECT_FALSE(flat.contains({5, 0}));
  EXPECT_FALSE(flat.contains({5, 1e-12}));
  Path s;  // a cubic turning twice in x and once in y
  s.moveTo({0, 0});
  s.curveTo({30, 10}, {-20, 20}, {10, 30});
  s.lineTo({40, 30});
  s.lineTo({40, 0});
  s.close();
  EXPECT_EQ(gfx::PathCrossings(s).row(15).crossings().size(), 2u);
}

// Every random outline, at random points: the exact test against a finely flattened winding number,
// wherever the point lies clear of the outline; and a row scanned left to right answers as each point alone.
TEST(PathCrossings, MatchesABruteForceWindingNumberOnRandomOutlines) {
  std::mt19937 random(2512);
  int compared = 0, insideCount = 0;
  for (int outline = 0; outline < 50; ++outline) {
    const Path path = gfxtest::randomOutline(random);
    const gfx::PathCrossings crossings(path);
    const gfx::Rect box = *path.controlBounds();
    std::uniform_real_distribution<double> x(box.minX() - 5, box.maxX() + 5), y(box.minY() - 5, box.maxY() + 5);
    for (int i = 0; i < 2000; ++i) {
      const Point p{x(random), y(random)};
      const gfxtest::BruteForceWinding expected = gfxtest::bruteForceWinding(path, p);
      if (expected.distance < 0.05) continue;  // the flattening may put it on either side
      ++compared;
      insideCount += expected.winding != 0;
      ASSERT_EQ(crossings.contains(p), expected.winding != 0)
          << "outline " << outline << " at " << p.x << ", " << p.y << " winding " << expected.winding;
    }
    for (int r = 0; r < 20; ++r) {
      const double rowY = y(random);
      const gfx::RowCrossings row = crossings.row(rowY);
      gfx::RowCrossings::Scan scan(row);
      for (double px = box.minX() - 1; px < box.maxX() + 1; px += 0.37)
        ASSERT_EQ(scan.contains(px), crossings.contains({px, rowY})) << "outline " << outline;
    }
  }
  EXPECT_GT(compared, 90000);
  EXPECT_GT(insideCount, 10000);  // the outlines are not mostly empty
}

// Crossings made for a band of rows answer every row of the band as the whole path's do: the same crossings
// in the same order and the same flats, also on rows through vertices and at the band's very edges.
TEST(PathCrossings, CrossingsForABandOfRowsMatchTheWholePathsThere) {
  std::mt19937 random(2566);
  for (int outline = 0; outline < 60; ++outline) {
    const Path path = gfxtest::randomOutline(random);
    const gfx::PathCrossings whole(path);
    const gfx::Rect box = *path.controlBounds();
    std::uniform_real_distribution<double> y(box.minY() - 1, box.maxY() + 1);
    double low = y(random), high = y(random);
    if (low > high) std::swap(low, high);
    if (outline % 3 == 0) high = low;  // a single row
    const gfx::PathCrossings band(path, low, high);
    EXPECT_LE(band.pieceCount(), whole.pieceCount());
    std::vector<double> rows = {low, high};
    for (int r = 0; r < 30; ++r) rows.push_back(low + (high - low) * r / 29);
    // Rows through the outline's own points inside the band.
    for (const Path::Element& e : path.elements())
      for (const Point& p : e.points)
        if (p.y >= low && p.y <= high) rows.push_back(p.y);
    for (const double rowY : rows) {
      const gfx::RowCrossings expected = whole.row(rowY), got = band.row(rowY);
      ASSERT_EQ(got.crossings().size(), expected.crossings().size()) << "outline " << outline << " row " << rowY;
      for (std::size_t k = 0; k < got.crossings().size(); ++k) {
        ASSERT_EQ(got.crossings()[k].x, expected.crossings()[k].x) << "outline " << outline << " row " << rowY;
        ASSERT_EQ(got.crossings()[k].direction, expected.crossings()[k].direction) << "outline " << outline;
      }
      ASSERT_EQ(got.flats().size(), expected.flats().size()) << "outline " << outline << " row " << rowY;
      for (std::size_t k = 0; k < got.flats().size(); ++k) {
        ASSERT_EQ(got.flats()[k].minX, expected.flats()[k].minX) << "outline " << outline;
        ASSERT_EQ(got.flats()[k].maxX, expected.flats()[k].maxX) << "outline " << outline;
      }
    }
  }
}

// The spans near a row hold every point of the row within delta of the outline: a point outside them lies
// farther than delta (across or up, so farther still in straight distance, short of the flattening's error).
TEST(PathCrossings, SpansNearARowHoldEveryPointCloseToTheOutline) {
  std::mt19937 random(2519);
  std::vector<gfx::RowCrossings::Span> spans;
  int clear = 0;
  for (int outline = 0; outline < 16; ++outline) {
    const Path path = gfxtest::randomOutline(random);
    const gfx::PathCrossings crossings(path);
    const gfx::Rect box = *path.controlBounds();
    std::uniform_real_distribution<double> y(box.minY() - 2, box.maxY() + 2);
    for (const double delta : {0.5, 2.0}) {
      for (int r = 0; r < 10; ++r) {
        const double rowY = y(random);
        crossings.nearRow(rowY, delta, spans);
        for (double px = box.minX() - 3; px < box.maxX() + 3; px += 0.29) {
          const bool near = std::any_of(spans.begin(), spans.end(), [&](const auto& s) { return s.minX <= px && px <= s.maxX; });
          if (near) continue;
          ++clear;
          ASSERT_GT(gfxtest::bruteForceWinding(path, {px, rowY}).distance, delta - 0.01)
              << "outline " << outline << " at " << px << ", " << rowY << " delta " << delta;
        }
      }
    }
  }
  EXPECT_GT(clear, 3000);
}

}  // namespace
