/*
 * Checks the rectangle, transform and path arithmetic that needs no drawing. Rectangles may carry
 * negative sizes and still report their true edges, and operations without a result return an
 * empty optional. Transforms are checked by where they send known points, which fixes the order in
 * which combined steps act. Paths are checked by their elements and then, on thousands of random
 * ones, by bounds that must agree to the last bit with a slower way of getting them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <numbers>

#include "platform/gfx/Affine.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"

using gfx::Affine;
using gfx::Path;
using gfx::Point;
using gfx::Rect;

namespace gfx {
// It stands in namespace gfx so that GoogleTest finds it by argument-dependent lookup and prints
// readable values on failure.
void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}"; }
}  // namespace gfx

namespace {

void expectNear(Point actual, Point expected) {
  // Sines and cosines of fractions of pi are not exact, so a turned point may miss its target by a
  // rounding error.
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(RectTest, StandardisesNegativeSizes) {
  const Rect r{10, 20, -4, -6};
  // A width of -4 from x = 10 spans 6 to 10, and a height of -6 from y = 20 spans 14 to 20. minX
  // and maxY give these edges without standardising first.
  EXPECT_EQ(r.standardized(), (Rect{6, 14, 4, 6}));
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxY(), 20);
}

TEST(RectTest, IntersectionCases) {
  struct Case {
    Rect a, b;
    std::optional<Rect> expected;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, Rect{5, 5, 5, 5}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, std::nullopt},     // shared edge only
      {{0, 0, 10, 10}, {10, 10, 5, 5}, std::nullopt},    // shared corner only
      {{0, 0, 10, 10}, {20, 20, 1, 1}, std::nullopt},
      {{10, 10, -10, -10}, {2, 2, 2, 2}, Rect{2, 2, 2, 2}},  // negative sizes are standardised
      {{0, 0, 10, 0}, {0, 0, 10, 10}, std::nullopt},      // an empty rectangle intersects nothing
  };
  for (const Case& c : cases) {
    // Both orders are tried, as the result must not depend on which rectangle comes first.
    EXPECT_EQ(c.a.intersection(c.b), c.expected);
    EXPECT_EQ(c.b.intersection(c.a), c.expected);
  }
}

TEST(RectTest, ContainsPointIsHalfOpen) {
  const Rect r{0, 0, 10, 10};
  EXPECT_TRUE(r.contains(Point{0, 0}));
  EXPECT_TRUE(r.contains(Point{9.999, 5}));
  EXPECT_FALSE(r.contains(Point{10, 5}));
  EXPECT_FALSE(r.contains(Point{5, 10}));
  // With zero width the left edge is also the excluded right edge, so not even the corner is
  // inside.
  EXPECT_FALSE((Rect{0, 0, 0, 10}).contains(Point{0, 0}));
}

TEST(RectTest, InsetUnionIntegral) {
  EXPECT_EQ((Rect{0, 0, 10, 10}).insetBy(0.5, 0.5), (Rect{0.5, 0.5, 9, 9}));
  EXPECT_EQ((Rect{0, 0, 10, 10}).insetBy(-8, -8), (Rect{-8, -8, 26, 26}));
  // Taking 6 from both sides of a width of 10 would leave -2. The result collapses to the centre
  // with both sizes zero, although the height alone would still be 8.
  EXPECT_EQ((Rect{0, 0, 10, 10}).insetBy(6, 1), (Rect{5, 5, 0, 0}));
  EXPECT_EQ((Rect{0, 0, 1, 1}).united(Rect{5, 5, 1, 1}), (Rect{0, 0, 6, 6}));
  // Edges move outwards to whole numbers: x 0.5 to 1.5 becomes 0 to 2, and y -0.5 to 0.5 becomes
  // -1 to 1.
  EXPECT_EQ((Rect{0.5, -0.5, 1, 1}).integral(), (Rect{0, -1, 2, 2}));
}

TEST(AffineTest, PositiveRotationTurnsCounterClockwise) {
  const Affine quarter = Affine::rotation(std::numbers::pi / 2);
  expectNear(quarter.apply(Point{1, 0}), Point{0, 1});
  expectNear(quarter.apply(Point{0, 1}), Point{-1, 0});
}

TEST(AffineTest, ConcatenationAppliesLeftFirst) {
  const Affine t = Affine::scale(2, 3).concatenating(Affine::translation(10, 20));
  // (1, 1) is scaled to (2, 3) and then shifted to (12, 23); the other order would give (22, 63).
  expectNear(t.apply(Point{1, 1}), Point{12, 23});
  // The translate/scale/rotate forms act in the transformed space: first the new step, then the old.
  const Affine u = Affine::translation(10, 20).scaledBy(2, 3);
  expectNear(u.apply(Point{1, 1}), Point{12, 23});
}

TEST(AffineTest, RotationAboutCentreAsDrawingCodeBuildsIt) {
  // translate to the centre, rotate, translate back: the centre stays, a corner turns about it.
  const Affine t = Affine::identity().translatedBy(50, 20).rotatedBy(std::numbers::pi / 2).translatedBy(-50, -20);
  expectNear(t.apply(Point{50, 20}), Point{50, 20});
  // The step added last acts first: (60, 20) moves to (10, 0), turns to (0, 10) and moves back to
  // (50, 30).
  expectNear(t.apply(Point{60, 20}), Point{50, 30});
}

TEST(AffineTest, InverseAndRectBounds) {
  const Affine t{2, 1, -1, 3, 5, 7};
  const auto inv = t.inverted();
  ASSERT_TRUE(inv);
  expectNear(inv->apply(t.apply(Point{3, -4})), Point{3, -4});
  // The determinant 1 * 4 - 2 * 2 is zero, so there is no inverse; the matrix above has 2 * 3 - 1
  // * -1 = 7.
  EXPECT_FALSE((Affine{1, 2, 2, 4, 0, 0}).inverted());
  // The half turn sends x 1 to 3 to -3 to -1 and y 1 to 4 to -4 to -1; the result is given by its
  // new minimum corner.
  const Rect turned = Affine::rotation(std::numbers::pi).apply(Rect{1, 1, 2, 3});
  EXPECT_NEAR(turned.minX(), -3, 1e-9);
  EXPECT_NEAR(turned.minY(), -4, 1e-9);
  EXPECT_NEAR(turned.width, 2, 1e-9);
  EXPECT_NEAR(turned.height, 3, 1e-9);
}

TEST(PathTest, RectIsClosedCounterClockwiseFromMinCorner) {
  const Path p = Path::rect(Rect{1, 2, 3, 4});
  // One move, three lines and a close: the fourth side comes from the close, which also brings the
  // current point back to the start.
  ASSERT_EQ(p.elements().size(), 5u);
  EXPECT_EQ(p.elements()[0].verb, Path::Verb::move);
  expectNear(p.elements()[0].points[0], Point{1, 2});
  expectNear(p.elements()[1].points[0], Point{4, 2});
  expectNear(p.elements()[2].points[0], Point{4, 6});
  EXPECT_EQ(p.elements()[4].verb, Path::Verb::close);
  expectNear(*p.currentPoint(), Point{1, 2});
}

TEST(PathTest, LineWithoutCurrentPointStartsSubpath) {
  Path p;
  p.lineTo({3, 4});
  ASSERT_EQ(p.elements().size(), 2u);
  EXPECT_EQ(p.elements()[0].verb, Path::Verb::move);
  // A single point still has bounds, of zero size; a path without points has none.
  EXPECT_EQ(p.controlBounds(), (Rect{3, 4, 0, 0}));
}

TEST(PathTest, EllipseBoundsAndTransform) {
  const Path e = Path::ellipse(Rect{0, 0, 20, 10});
  const auto bounds = e.controlBounds();
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->minX(), 0, 1e-9);
  EXPECT_NEAR(bounds->maxY(), 10, 1e-9);
  const auto moved = e.transformed(Affine::translation(5, 5)).controlBounds();
  EXPECT_NEAR(moved->minX(), 5, 1e-9);
  EXPECT_FALSE(Path().controlBounds());
}

// Twelve random moves, lines, curves and closes with points of a random size and offset.
Path randomPath(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-20, 20), verb(0, 4);
  // Scale and offset have separate exponents, from 2^-20 to 2^20. Points may therefore lie close
  // together far from the origin, where the rounding of edges and sizes matters most.
  const double scale = std::ldexp(1.0, exponent(random));
  const double offset = std::ldexp(unit(random), exponent(random));
  const auto point = [&] { return Point{offset + scale * unit(random), offset + scale * unit(random)}; };
  Path path;
  for (int k = 0; k < 12; ++k) {
    // Three points are drawn whichever verb follows, so each step takes the same number of
    // coordinates. A path may also begin with a line, a curve or a close.
    const Point a = point(), b = point(), c = point();
    switch (verb(random)) {
      case 0: path.moveTo(a); break;
      case 1: path.lineTo(a); break;
      case 2: path.quadTo(a, b); break;
      case 3: path.curveTo(a, b, c); break;
      default: path.close(); break;
    }
  }
  return path;
}

// The bounds are those of uniting the points one after another, to the bit: the glyph passes place pixel
// boxes by them, and a last bit of difference can move a box edge by a pixel.
TEST(PathTest, ControlBoundsAreTheUnionOfThePointsToTheBit) {
  // The fixed seed repeats the same paths on each run, so a failing round number can be
  // reproduced.
  std::mt19937_64 random(25);
  for (int round = 0; round < 2000; ++round) {
    const Path path = randomPath(random);
    std::optional<Rect> united;
    // Each point joins as a rectangle of zero size, so the expected value includes the rounding of
    // every single union.
    const auto unite = [&](Point p) { united = united ? united->united(Rect{p.x, p.y, 0, 0}) : Rect{p.x, p.y, 0, 0}; };
    for (const Path::Element& e : path.elements()) {
      // Just the points the verb uses are counted: none for a close, two for a quad, three for a
      // cubic, one for a move or line.
      const int count = e.verb == Path::Verb::close ? 0 : e.verb == Path::Verb::quad ? 2 : e.verb == Path::Verb::cubic ? 3 : 1;
      for (int i = 0; i < count; ++i) unite(e.points[i]);
    }
    const std::optional<Rect> bounds = path.controlBounds();
    ASSERT_EQ(bounds.has_value(), united.has_value());
    // A path made up of closes has no points, so both sides are empty and there is nothing to
    // compare.
    if (!bounds) continue;
    // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 as equal.
    ASSERT_EQ(std::memcmp(&*bounds, &*united, sizeof(Rect)), 0) << round;
  }
}

// Glyph stamps keep one outline and their own placement; their boxes must be those of the placed copy.
TEST(PathTest, ControlBoundsUnderATransformAreThoseOfTheTransformedCopyToTheBit) {
  std::mt19937_64 random(26);
  std::uniform_real_distribution<double> factor(-3, 3), shift(-1e4, 1e4);
  std::uniform_int_distribution<int> shape(0, 2);
  for (int round = 0; round < 2000; ++round) {
    const Path path = randomPath(random);
    // Scale and shift only (as glyphs are placed), with a shear, and a rotation.
    Affine transform{factor(random), 0, 0, factor(random), shift(random), shift(random)};
    // shape is drawn afresh on the next line, so a round may get the shear, the rotation, both or
    // neither.
    if (shape(random) == 1) transform.c = factor(random);
    // The rotation acts first and the scale and shift after it, so unequal factors also skew the
    // turned path.
    if (shape(random) == 2) transform = Affine::rotation(factor(random)).concatenating(transform);
    const std::optional<Rect> direct = path.controlBounds(transform);
    const std::optional<Rect> copied = path.transformed(transform).controlBounds();
    ASSERT_EQ(direct.has_value(), copied.has_value());
    if (!direct) continue;
    ASSERT_EQ(std::memcmp(&*direct, &*copied, sizeof(Rect)), 0) << round;
  }
  EXPECT_FALSE(Path().controlBounds(Affine::scale(2, 2)));
}

}  // namespace
