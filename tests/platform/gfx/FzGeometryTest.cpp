#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/FzGeometry.h"

using gfx::Rect;

namespace {

bool sameEdges(const fz_rect& a, const fz_rect& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

TEST(FzGeometryTest, RectsGoToGfxAndBackUnchanged) {
  const fz_rect cases[] = {
      {0, 0, 612, 792},
      {-12.34f, 7.1f, 595.28f, 841.89f},  // values with no short binary form
      {1e-7f, 3e-8f, 14400, 14400},
      {5, 5, 5, 9},  // zero width: empty to both, but where it is counts
      fz_infinite_rect,
  };
  for (const fz_rect& r : cases) {
    const Rect g = gfx::fromFz(r);
    // Exact in MuPDF's single precision (edges far apart in scale may differ below it in double).
    EXPECT_EQ(static_cast<float>(g.minX()), r.x0);
    EXPECT_EQ(static_cast<float>(g.minY()), r.y0);
    EXPECT_EQ(static_cast<float>(g.maxX()), r.x1);
    EXPECT_EQ(static_cast<float>(g.maxY()), r.y1);
    EXPECT_EQ(g.isEmpty(), bool(fz_is_empty_rect(r)));
    EXPECT_TRUE(sameEdges(gfx::toFz(g), r)) << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
  }
  EXPECT_TRUE(fz_is_infinite_rect(gfx::toFz(gfx::fromFz(fz_infinite_rect))));
}

TEST(FzGeometryTest, MuPdfEmptyRectsBecomeTheZeroRect) {
  // fz_empty_rect has its minimum edges past its maximum ones; taken as edges it would turn into a huge rectangle.
  for (const fz_rect& r : {fz_empty_rect, fz_rect{10, 10, 5, 20}, fz_rect{0, 8, 4, 2}}) {
    const Rect g = gfx::fromFz(r);
    EXPECT_EQ(g, Rect{});
    EXPECT_TRUE(fz_is_empty_rect(gfx::toFz(g)));
    EXPECT_FALSE(fz_is_infinite_rect(gfx::toFz(g)));
  }
}

TEST(FzGeometryTest, GfxRectsOfNegativeSizeGoToMuPdfStandardised) {
  EXPECT_TRUE(sameEdges(gfx::toFz(Rect{10, 20, -4, -6}), fz_rect{6, 14, 10, 20}));
}

TEST(FzGeometryTest, PointsQuadsAndMatricesKeepTheirValues) {
  const fz_quad q{{1.1f, 9.9f}, {8.25f, 9.9f}, {1.1f, -0.3f}, {8.25f, -0.3f}};
  const fz_quad back = gfx::toFz(gfx::fromFz(q));
  EXPECT_EQ(std::memcmp(&back, &q, sizeof q), 0);
  EXPECT_EQ(gfx::fromFz(q).ur, (gfx::Point{8.25f, 9.9f}));
  const fz_matrix m{0.1f, -1, 1, 0.3f, 612.7f, -0.01f};
  const fz_matrix mBack = gfx::toFz(gfx::fromFz(m));
  EXPECT_EQ(std::memcmp(&mBack, &m, sizeof m), 0);
}

}  // namespace
