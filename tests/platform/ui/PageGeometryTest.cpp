// Page space <-> view conversions of a placed page: exact corners and round trips under every quarter turn,
// and the same display space as MuPDF's page transform.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "TestDocuments.h"
#include "platform/pdf/Page.h"
#include "platform/ui/DocumentLayout.h"
#include "platform/ui/PageGeometry.h"

namespace {

using ui::PageGeometry;
using ui::PagePlacement;

// Checks how a placed page converts between PDF user space, where y points up, and the view, where
// y points down. A PageGeometry combines the page box with its rotation, and a PagePlacement adds
// an origin and a scale to it. Round trips show that the two directions undo each other, fixed
// corners show that the turn goes the right way, and MuPDF's own page transform serves as an
// independent reference. The box is 523 x 698 and starts away from zero, so a conversion that
// forgot its origin would show.
const gfx::Rect kOffsetBox = gfx::Rect::fromEdges(36, 72, 559, 770);

class PlacementCase : public ::testing::TestWithParam<std::tuple<int, double, double>> {};

TEST_P(PlacementCase, PointsAndRectsRoundTrip) {
  const auto [rotation, scale, ratio] = GetParam();
  const PageGeometry geometry{kOffsetBox, rotation};
  const QPointF origin(ui::snapToDevicePixels(17.3, ratio), ui::snapToDevicePixels(-240.6, ratio));
  const PagePlacement placed{geometry, origin, scale};
  // The last point lies outside the box: conversions must not clamp to the page.
  for (const gfx::Point p : {gfx::Point{36, 72}, gfx::Point{559, 770}, gfx::Point{100.25, 333.125},
                             gfx::Point{558.9, 72.1}, gfx::Point{-10, 900}}) {
    const gfx::Point back = placed.toUser(placed.toView(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
  for (const QPointF v : {QPointF(0, 0), QPointF(123.5, 77.25), QPointF(-3, 1000)}) {
    const QPointF back = placed.toView(placed.toUser(v));
    EXPECT_NEAR(back.x(), v.x(), 1e-9);
    EXPECT_NEAR(back.y(), v.y(), 1e-9);
  }
  // A turn changes which corner is the minimum, so the converted rectangle has to be put back in
  // order. Comparing all four edges catches swapped or negative sides.
  const gfx::Rect r = gfx::Rect::fromEdges(50, 100, 210.5, 180.25);
  const gfx::Rect back = placed.toUser(placed.toView(r));
  EXPECT_NEAR(back.minX(), r.minX(), 1e-9);
  EXPECT_NEAR(back.minY(), r.minY(), 1e-9);
  EXPECT_NEAR(back.maxX(), r.maxX(), 1e-9);
  EXPECT_NEAR(back.maxY(), r.maxY(), 1e-9);
}

TEST_P(PlacementCase, DisplayBoxFillsTheViewRectExactly) {
  const auto [rotation, scale, ratio] = GetParam();
  const PageGeometry geometry{kOffsetBox, rotation};
  const PagePlacement placed{geometry, QPointF(ui::snapToDevicePixels(9.7, ratio), 4), scale};
  // Quarter turns and power-of-two scales involve no rounding at all.
  EXPECT_EQ(placed.toView(kOffsetBox), placed.viewRect());
  const QRectF device(placed.viewRect().topLeft() * ratio, placed.viewRect().size() * ratio);
  EXPECT_EQ(device.left(), std::round(device.left()));
  EXPECT_EQ(device.top(), std::round(device.top()));
}

// The exact comparisons in these tests rely on scales and ratios being powers of two; a scale such
// as 0.37 would bring in rounding.
INSTANTIATE_TEST_SUITE_P(Rotations, PlacementCase,
                         ::testing::Combine(::testing::Values(0, 90, 180, 270), ::testing::Values(0.5, 2.0),
                                            ::testing::Values(1.0, 2.0)));

// Where the user-space corners of the box go: a page turned by /Rotate turns clockwise on screen.
struct CornerCase {
  int rotation;
  gfx::Point user;
  QPointF display;  // in points from the top-left of the turned box (523 x 698 unturned)
};

class Corners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(Corners, LandWhereTheTurnPutsThem) {
  const CornerCase& c = GetParam();
  // With the origin at zero and scale 1, view coordinates equal display points.
  const PagePlacement placed{PageGeometry{kOffsetBox, c.rotation}, QPointF(0, 0), 1};
  EXPECT_EQ(placed.toView(c.user), c.display);
}

// At 90 degrees the box is 698 wide and 523 high. Its bottom-left corner (36, 72) becomes the
// top-left, and (36, 770) lands at x = 770 - 72 = 698, y = 0.
INSTANTIATE_TEST_SUITE_P(
    QuarterTurns, Corners,
    ::testing::Values(CornerCase{0, {36, 770}, {0, 0}}, CornerCase{0, {559, 72}, {523, 698}},
                      CornerCase{90, {36, 72}, {0, 0}}, CornerCase{90, {36, 770}, {698, 0}},
                      CornerCase{180, {559, 72}, {0, 0}}, CornerCase{180, {36, 770}, {523, 698}},
                      CornerCase{270, {559, 770}, {0, 0}}, CornerCase{270, {36, 72}, {698, 523}}));

TEST(PageGeometry, CropBoxDisplaySpaceIsMuPdfPageSpace) {
  std::vector<uitest::FixturePage> fixturePages;
  // The values -90 and 450 mean the same turns as 270 and 90, and must come out like MuPDF's.
  for (int rotate : {0, 90, 180, 270, -90, 450}) {
    uitest::FixturePage fixture;
    fixture.mediaBox = {0, 0, 595, 842};
    // The crop box is inset unevenly in the media box, so a transform based on the wrong box would
    // be shifted.
    fixture.cropBox = gfx::Rect::fromEdges(20, 40, 575, 800);
    fixture.rotate = rotate;
    fixturePages.push_back(fixture);
  }
  auto document = uitest::makeDocument(fixturePages);
  for (int i = 0; i < document->pageCount(); ++i) {
    auto page = document->page(i);
    const PageGeometry geometry{page->bounds(pdf::Box::crop), page->rotation()};
    const gfx::Affine ours = geometry.userToDisplay();
    const gfx::Affine theirs = page->userToPage();
    EXPECT_NEAR(ours.a, theirs.a, 1e-6) << "page " << i;
    EXPECT_NEAR(ours.b, theirs.b, 1e-6) << "page " << i;
    EXPECT_NEAR(ours.c, theirs.c, 1e-6) << "page " << i;
    EXPECT_NEAR(ours.d, theirs.d, 1e-6) << "page " << i;
    // The offsets get a wider tolerance because MuPDF calculates in single precision: near 800,
    // neighbouring floats are about 0.00006 apart, already more than 1e-6.
    EXPECT_NEAR(ours.tx, theirs.tx, 1e-3) << "page " << i;
    EXPECT_NEAR(ours.ty, theirs.ty, 1e-3) << "page " << i;
  }
}

}  // namespace
