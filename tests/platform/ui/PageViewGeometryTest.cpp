// The view's conversions between view and page space, the page under a point, fitting and zooming at an
// anchor, on a real widget (at the pixel ratio of the test screen).

#include <gtest/gtest.h>

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <cmath>

#include "TestDocuments.h"
#include "ViewFixtures.h"

namespace {

using uitest::CountingView;

// Shows a real view at a fixed size, gives it a document and a scale, and compares what its
// conversions report with the viewport, the scroll bars and the limits on the scale. Most tests
// keep that order, then measure pages through pageToView. The anchor tests hand a zooming action
// to expectAnchorKept, which records the page point under the anchor before the action and looks
// for it there afterwards. The pages built here carry all four rotations in index order, so odd
// indices are the turned ones.
std::shared_ptr<pdf::Document> rotatedPages() {
  std::vector<uitest::FixturePage> fixturePages;
  for (int rotate : {0, 90, 180, 270}) {
    uitest::FixturePage fixture;
    fixture.mediaBox = {0, 0, 595, 842};
    // The box is 559 - 36 = 523 wide and 770 - 72 = 698 high and starts away from the origin, so a
    // lost offset or swapped sides changes the numbers.
    fixture.cropBox = gfx::Rect::fromEdges(36, 72, 559, 770);
    fixture.rotate = rotate;
    fixture.runs.push_back({72, 700, 20, "Rotate " + std::to_string(rotate)});
    fixturePages.push_back(fixture);
  }
  return uitest::makeDocument(fixturePages);
}

class ViewConversions : public ::testing::TestWithParam<std::tuple<ui::DisplayMode, double>> {};

TEST_P(ViewConversions, RoundTripOnEveryPage) {
  const auto [mode, scale] = GetParam();
  CountingView view;
  view.setDisplayMode(mode);
  // Four different fractional margins show up a mixed-up side, and they would leave the page
  // between device pixels if its corner were not rounded.
  view.setPageMargins(QMarginsF(3.3, 7.1, 5.5, 2.2));
  uitest::showAt(view, 640, 480);
  view.setDocument(rotatedPages());
  view.setScaleFactor(scale);
  // Device pixels per view unit. At a ratio of 2 an edge at 3.5 gives 7 and passes the whole-pixel
  // check below, while 3.3 gives 6.6 and fails.
  const double ratio = view.backingScaleFactor();
  for (int i = 0; i < view.pageCount(); ++i) {
    view.goToPage(i);
    // Moves off the place goToPage chose, so the conversions have to take the scroll position into
    // account. Where the page fits, the bar has no range and Qt clamps the value.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 13);
    const auto page = view.page(i);
    const gfx::Rect box = view.pageBounds(*page);
    // Two opposite corners, the centre and an uneven point off both axes of symmetry, which
    // catches a flip that the centre alone would hide.
    for (const gfx::Point p : {gfx::Point{box.minX(), box.minY()}, gfx::Point{box.maxX(), box.maxY()},
                               gfx::Point{box.midX(), box.midY()}, gfx::Point{100.3, 555.55}}) {
      const gfx::Point back = view.viewToPage(view.pageToView(p, *page), *page);
      EXPECT_NEAR(back.x, p.x, 1e-9) << "page " << i;
      EXPECT_NEAR(back.y, p.y, 1e-9) << "page " << i;
    }
    const QRectF shown = view.pageToView(box, *page);
    const gfx::Rect back = view.viewToPage(shown, *page);
    EXPECT_NEAR(back.minX(), box.minX(), 1e-9);
    EXPECT_NEAR(back.maxY(), box.maxY(), 1e-9);
    // The page's corner sits on a whole device pixel.
    EXPECT_NEAR(shown.left() * ratio, std::round(shown.left() * ratio), 1e-9);
    EXPECT_NEAR(shown.top() * ratio, std::round(shown.top() * ratio), 1e-9);
    // A turned page shows with its sides swapped.
    const bool turned = i % 2 == 1;
    // A box of 523 by 698 at scale 2 shows 1046 wide when upright and 1396 wide when turned.
    EXPECT_NEAR(shown.width(), (turned ? box.height : box.width) * view.scaleFactor(), 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndScales, ViewConversions,
                         ::testing::Combine(::testing::Values(ui::DisplayMode::singlePage,
                                                              ui::DisplayMode::continuous),
                                            ::testing::Values(0.5, 2.0)));

TEST(PageView, PageUnderAPointAndTheNearestPage) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  // The margins hold the pages apart, so the points 3 below the first page and 2 above the second
  // fall in the gap, each nearer to its own page.
  view.setPageMargins(QMarginsF(10, 10, 10, 10));
  uitest::showAt(view, 400, 300);
  view.setDocument(uitest::letterPages(3));
  view.setScaleFactor(0.25);
  const auto first = view.page(0), second = view.page(1);
  const QRectF firstRect = view.pageToView(view.pageBounds(*first), *first);
  const QRectF secondRect = view.pageToView(view.pageBounds(*second), *second);
  EXPECT_EQ(view.pageAt(firstRect.center()), first);
  EXPECT_EQ(view.pageAt(secondRect.center()), second);
  // The gap between two pages belongs to neither, but the nearer one is found on request.
  const QPointF inGap(firstRect.center().x(), firstRect.bottom() + 3);
  EXPECT_EQ(view.pageAt(inGap), nullptr);
  EXPECT_EQ(view.pageAt(inGap, true), first);
  EXPECT_EQ(view.pageAt(QPointF(firstRect.center().x(), secondRect.top() - 2), true), second);
  // Far outside the view on the left, but level with the second page: the nearest page is found at
  // any such distance.
  EXPECT_EQ(view.pageAt(QPointF(-500, secondRect.center().y()), true), second);
  // Right and bottom edges are outside, as for every rectangle.
  EXPECT_EQ(view.pageAt(QPointF(firstRect.right(), firstRect.center().y())), nullptr);
}

TEST(PageView, FitScaleFitsThePageInTheView) {
  // The narrow size is limited by its width and the 1201 by 333 one by its height, for upright and
  // turned pages alike.
  for (const QSize size : {QSize(800, 600), QSize(300, 900), QSize(1201, 333)}) {
    CountingView view;
    uitest::showAt(view, size.width(), size.height());
    view.setDocument(rotatedPages());
    view.setAutoScales(true);
    for (int i = 0; i < view.pageCount(); ++i) {
      // Turned pages swap their sides, so the automatic scale has to be worked out again after
      // each change of page.
      view.goToPage(i);
      const auto page = view.currentPage();
      const QRectF shown = view.pageToView(view.pageBounds(*page), *page);
      const QRectF area = QRectF(view.viewport()->rect()).marginsRemoved(view.pageMargins());
      // The half unit of slack covers moving the page's corner to a whole device pixel.
      EXPECT_GE(shown.left(), area.left() - 0.5) << size.width() << "x" << size.height() << " page " << i;
      EXPECT_GE(shown.top(), area.top() - 0.5);
      EXPECT_LE(shown.right(), area.right() + 0.5);
      EXPECT_LE(shown.bottom(), area.bottom() + 0.5);
      // One side has to fill the area exactly; without this check a page shown far too small would
      // pass the four above.
      EXPECT_TRUE(std::abs(shown.width() - area.width()) < 1e-6 || std::abs(shown.height() - area.height()) < 1e-6);
      EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
      EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
      EXPECT_DOUBLE_EQ(view.scaleFactor(), view.scaleFactorForSizeToFit());
    }
  }
}

TEST(PageView, ContinuousFitLeavesRoomForTheScrollBar) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 700, 500);
  view.setDocument(uitest::letterPages(5));
  view.setAutoScales(true);
  // Continuous display fits the width only, so five pages still scroll downwards but must not
  // scroll sideways.
  EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  const auto page = view.page(0);
  const QRectF shown = view.pageToView(view.pageBounds(*page), *page);
  // The viewport's width is read after layout, when Qt has already taken off any room the vertical
  // bar uses. Fitting to the full widget width would make the page too wide here.
  EXPECT_NEAR(shown.width(), view.viewport()->width() - view.pageMargins().left() - view.pageMargins().right(), 1e-6);
}

TEST(PageView, ScaleStaysWithinItsLimits) {
  CountingView view;
  uitest::showAt(view, 400, 400);
  view.setDocument(uitest::letterPages(1));
  view.setScaleFactor(100);
  EXPECT_EQ(view.scaleFactor(), view.maxScaleFactor());
  view.setScaleFactor(0.0001);
  EXPECT_EQ(view.scaleFactor(), view.minScaleFactor());
  // No setScaleFactor call follows, so the new limit has to hold for the current scale straight
  // away.
  view.setMaxScaleFactor(0.05);
  EXPECT_EQ(view.scaleFactor(), 0.05);
  // NaN compares false with both limits, so a plain clamp would let it through; the previous scale
  // has to stay.
  view.setScaleFactor(std::nan(""));
  EXPECT_EQ(view.scaleFactor(), 0.05);
}

// Zooming keeps the page point under the pointer where it was (to a view unit: scrolling is by whole units).
void expectAnchorKept(CountingView& view, QPointF anchor, const std::function<void()>& zoom) {
  // Asks for the nearest page, so an anchor in a margin or gap still has a page to measure
  // against.
  const auto page = view.pageAt(anchor, true);
  // A failure here returns from this helper only; the calling test carries on with its own checks.
  ASSERT_NE(page, nullptr);
  const gfx::Point before = view.viewToPage(anchor, *page);
  const double scaleBefore = view.scaleFactor();
  zoom();
  // If the action did not zoom, the point would stay put and the checks below would pass for
  // nothing.
  EXPECT_NE(view.scaleFactor(), scaleBefore);
  const QPointF after = view.pageToView(before, *page);
  EXPECT_NEAR(after.x(), anchor.x(), 1.0);
  EXPECT_NEAR(after.y(), anchor.y(), 1.0);
}

TEST(PageView, ControlWheelZoomsAtThePointer) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 400);
  view.setDocument(rotatedPages());
  view.setScaleFactor(1);
  view.goToPage(1);
  const QPointF anchor(310, 170);
  expectAnchorKept(view, anchor, [&] {
    // The pixel delta is empty, so only the angle counts: 240 is two wheel steps of 120, and 1 *
    // 1.2 * 1.2 = 1.44.
    QWheelEvent wheel(anchor, view.viewport()->mapToGlobal(anchor), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
  });
  EXPECT_NEAR(view.scaleFactor(), 1.44, 1e-9);
  // One step back from 1.44 divides by 1.2 and leaves 1.2, this time about a point near the lower
  // left corner.
  expectAnchorKept(view, QPointF(40, 350), [&] {
    QWheelEvent wheel(QPointF(40, 350), view.viewport()->mapToGlobal(QPointF(40, 350)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
  });
  EXPECT_NEAR(view.scaleFactor(), 1.2, 1e-9);
}

TEST(PageView, PlainWheelScrollsWithoutZooming) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(3));
  view.setScaleFactor(1);
  QWheelEvent wheel(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_EQ(view.scaleFactor(), 1);
  EXPECT_GT(view.verticalScrollBar()->value(), 0);
}

TEST(PageView, PinchZoomsAtTheFingers) {
  CountingView view;
  uitest::showAt(view, 500, 400);
  view.setDocument(rotatedPages());
  // Wider than the view, so the page can move sideways under the fingers.
  view.setScaleFactor(1);
  const QPointF anchor(200, 120);
  expectAnchorKept(view, anchor, [&] {
    // The value 0.5 is the change in scale, not the new scale: starting from 1, the view ends at
    // 1.5.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, anchor, anchor,
                              view.viewport()->mapToGlobal(anchor), 0.5, QPointF());
    QApplication::sendEvent(view.viewport(), &pinch);
  });
  EXPECT_NEAR(view.scaleFactor(), 1.5, 1e-9);
}

}  // namespace
