// The unhinted paint's stamp boxes: taken from an outline's extent where the placement only scales and moves,
// they are the boxes the placed points give, box for box, also where an edge lands on a whole pixel.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "platform/gfx/RandomOutlines.h"
#include "raster/StampBoxes.h"

namespace raster::UnhintedCoverage {
namespace {

constexpr std::int64_t kWidth = 1190, kHeight = 1684;
const gfx::Rect kPage{0, 0, 595, 842};

// The box of the placed points, as every stamp got it before.
std::optional<PixelBox> pointByPoint(const StampBoxes& boxes, const Stamp& stamp) {
  const std::optional<gfx::Rect> bounds = stamp.bounds();
  return bounds ? boxes.ofBounds(*bounds) : std::nullopt;
}

void expectSameBox(const std::optional<PixelBox>& got, const std::optional<PixelBox>& want, const char* label,
                   int round) {
  ASSERT_EQ(got.has_value(), want.has_value()) << label << " " << round;
  if (!got) return;
  EXPECT_EQ(got->x0, want->x0) << label << " " << round;
  EXPECT_EQ(got->y0, want->y0) << label << " " << round;
  EXPECT_EQ(got->w, want->w) << label << " " << round;
  EXPECT_EQ(got->h, want->h) << label << " " << round;
}

TEST(StampBoxes, FromTheExtentAsFromThePlacedPoints) {
  std::mt19937 random(2517);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> pixel(-40, 1240), sign(0, 1), shape(0, 2);
  for (const double scale : {2.0, 1.5, 3.0}) {
    const double growth = 3 / scale;
    StampBoxes boxes(kPage, scale, scale, growth, kWidth, kHeight);
    std::vector<Stamp> stamps;
    for (int round = 0; round < 3000; ++round) {
      Stamp stamp;
      gfx::Path outline;
      if (shape(random) == 0) {
        // Corners on quarter pixels, so that grown edges land on whole pixels.
        const double x = pixel(random) / (4 * scale), y = pixel(random) / (4 * scale);
        outline = gfx::Path::rect({x / 10, y / 10, (1 + pixel(random) % 40) / (4 * scale), 0.5});
      } else {
        outline = gfxtest::randomOutline(random).transformed(gfx::Affine{0.01, 0, 0, 0.01, 0, 0});
      }
      stamp.outline = std::make_shared<const gfx::Path>(outline);
      // Font-size scales either way up, moved to a whole or a random pixel; every tenth turned a little.
      const double size = 6 + 30 * unit(random);
      const double a = sign(random) ? size : -size, d = sign(random) ? size : -size;
      const double tx = (sign(random) ? pixel(random) : pixel(random) + unit(random)) / scale;
      const double ty = (sign(random) ? pixel(random) : pixel(random) + unit(random)) / scale;
      const double turn = round % 10 == 9 ? 0.01 * size : 0;
      stamp.placement = gfx::Affine{a, turn, -turn, d, tx, ty};
      stamps.push_back(std::move(stamp));
    }
    // Every glyph placed many times: the stamps share outlines as a page's do.
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      Stamp again = stamps[i];
      again.outline = stamps[i / 7 * 7].outline;
      expectSameBox(boxes.of(stamps[i]), pointByPoint(boxes, stamps[i]), "own outline", static_cast<int>(i));
      expectSameBox(boxes.of(again), pointByPoint(boxes, again), "shared outline", static_cast<int>(i));
    }
  }
}

// Outlines with a point that is not finite, placements that are not, and boxes outside the image give what
// the placed points give.
TEST(StampBoxes, UnusualStampsAsThePlacedPoints) {
  StampBoxes boxes(kPage, 2, 2, 1.5, kWidth, kHeight);
  gfx::Path square = gfx::Path::rect({0, 0, 1, 1});
  gfx::Path withNaN = square;
  withNaN.lineTo({NAN, 0.5});
  struct Case {
    const char* label;
    gfx::Path outline;
    gfx::Affine placement;
  };
  const Case cases[] = {
      {"inside", square, {10, 0, 0, 10, 100, 400}},
      {"left of the image", square, {10, 0, 0, 10, -100, 400}},
      {"below the image", square, {10, 0, 0, 10, 100, -100}},
      {"flat", square, {10, 0, 0, 0, 100, 400}},
      {"a point not a number", withNaN, {10, 0, 0, 10, 100, 400}},
      {"placed at infinity", square, {10, 0, 0, 10, INFINITY, 400}},
      {"far away", square, {10, 0, 0, 10, 1e12, 400}},
  };
  int round = 0;
  for (const Case& c : cases) {
    Stamp stamp;
    stamp.outline = std::make_shared<const gfx::Path>(c.outline);
    stamp.placement = c.placement;
    expectSameBox(boxes.of(stamp), pointByPoint(boxes, stamp), c.label, round++);
  }
}

}  // namespace
}  // namespace raster::UnhintedCoverage
