// Page drawing: the hooks run only when a backing must be made, backings land on whole device pixels,
// invalidation redraws what it names, and overlay widgets stay above the pages.

#include <gtest/gtest.h>

#include <QLabel>

#include "TestDocuments.h"
#include "ViewFixtures.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/gfx/Path.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/OverlayAnnotation.h"

namespace {

using uitest::CountingView;

// Counts and records the calls of the view's drawing hooks to show when a page is really drawn and
// when its stored backing is reused. The usual pattern is to show a document, grab the view once
// so that the backings exist, clear or remember the log, change one thing and grab again. Further
// tests read pixels from the grab to check placement on the device grid, clipping to the crop box,
// widgets above the pages, and annotations and overlays that can be left out.
TEST(PageViewDrawing, ScrollingDrawnPagesCallsNoHook) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 400, 300);
  view.setDocument(uitest::letterPages(4));
  view.setScaleFactor(0.5);
  uitest::grabViewport(view);
  const int first = view.drawPageCalls;
  EXPECT_EQ(first, int(view.visiblePages().size()));
  EXPECT_EQ(view.drawPagePostCalls, first);
  for (int step = 0; step < 5; ++step) {
    // Five steps of 7 make 35 pixels. A letter page at 0.5 is 396 high and the view 300, so no
    // second page comes into sight that would need drawing.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 7);
    uitest::grabViewport(view);
  }
  EXPECT_EQ(view.drawPageCalls, first);
  // Scrolling back to a page drawn before reuses its backing too.
  view.verticalScrollBar()->setValue(0);
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawPageCalls, first);
}

TEST(PageViewDrawing, NewlyShownPagesAndScaleChangesDraw) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 400, 300);
  view.setDocument(uitest::letterPages(4));
  view.setScaleFactor(0.5);
  uitest::grabViewport(view);
  // Clearing the log first makes the next comparison see only what the jump to page 3 causes.
  view.drawnPages.clear();
  view.goToPage(3);
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawnPages, std::vector<int>{3});
  view.drawnPages.clear();
  // The stored backings have the pixel size of the old scale, so the visible pages must be drawn
  // anew.
  view.setScaleFactor(0.6);
  uitest::grabViewport(view);
  EXPECT_FALSE(view.drawnPages.empty());
  // The context maps page space to the backing's pixels at the new scale and the screen's ratio.
  const double pixelsPerPoint = 0.6 * view.backingScaleFactor();
  // At a ratio of 2 this is 1.2 pixels per point.
  EXPECT_NEAR(view.drawnWith.back().a, pixelsPerPoint, 1e-9);
  // The vertical factor is positive too: the context keeps y pointing up, as page space does.
  EXPECT_NEAR(view.drawnWith.back().d, pixelsPerPoint, 1e-9);
}

TEST(PageViewDrawing, InvalidationRedrawsOnlyWhatItNames) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  // Three pages at 0.3 take about 713 of the 900 pixels, so all are visible. Otherwise a page
  // might be missing from the log just because it was out of sight.
  uitest::showAt(view, 400, 900);
  view.setDocument(uitest::letterPages(3));
  view.setScaleFactor(0.3);
  uitest::grabViewport(view);
  ASSERT_EQ(view.visiblePages().size(), 3u);

  view.drawnPages.clear();
  view.invalidatePage(*view.page(1));
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawnPages, std::vector<int>{1});

  // A rectangle draws only the pixels it covers.
  view.drawnPages.clear();
  view.drawnWith.clear();
  // The rectangle is given as x, y, width and height, so it spans 100 to 150 across and 100 to 120
  // up; its top-left corner is (100, 120).
  view.invalidatePageRect(*view.page(2), gfx::Rect{100, 100, 50, 20});
  uitest::grabViewport(view);
  ASSERT_EQ(view.drawnPages, std::vector<int>{2});
  const gfx::Affine partial = view.drawnWith.back();
  // The partial region starts at the rectangle's device pixels, not at the page corner.
  const gfx::Point corner = partial.apply(gfx::Point{100, 120});
  // A drawing of the whole page would put this corner at x = 30 for a ratio of 1. The tolerance of
  // one pixel leaves room for the region starting on a whole pixel.
  EXPECT_NEAR(corner.x, 0, 1.0);

  view.drawnPages.clear();
  view.invalidateAll();
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawnPages.size(), 3u);

  view.drawnPages.clear();
  // Nothing changed since the last grab, so the earlier invalidation must be used up by now.
  uitest::grabViewport(view);
  EXPECT_TRUE(view.drawnPages.empty());
}

// Draws a pattern of single device pixels, counted from the page's top-left corner: red in even columns,
// blue over it in even rows.
class PatternView : public ui::PageView {
 public:
  // Workers call the drawPage override below, so drawing has to stop while this part of the object
  // still exists. By the time the base destructor runs, the override is gone.
  ~PatternView() override { stopDrawing(); }

 protected:
  void drawPage(pdf::Page&, gfx::Context& context, const ui::PageDrawing& drawing) override {
    const gfx::Affine toPixels = context.transform();  // page space -> backing pixels, y up
    const gfx::Rect top = toPixels.apply(drawing.bounds());
    // Concatenating the inverse cancels the page transform, so the rectangles below are given
    // directly in backing pixels. The transform must be invertible, which holds for a scale above
    // zero.
    context.concat(*toPixels.inverted());
    const double height = top.maxY();
    context.setFillColor({1, 0, 0, 1});
    for (int x = 0; x < top.maxX(); x += 2) context.fillRect({double(x), 0, 1, height});
    context.setFillColor({0, 0, 1, 1});
    // Rows are counted from the top while y points up: with height 10, row 0 fills y from 9 to 10.
    // Blue is painted after red, so it wins where both meet.
    for (int y = 0; y < height; y += 2) context.fillRect({0, height - y - 1, top.maxX(), 1});
  }
};

class WholePixels : public ::testing::TestWithParam<double> {};

TEST_P(WholePixels, BackingLandsOnTheDeviceGrid) {
  PatternView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  // Fractional margins, like the fractional page sizes below, put the origins off the device grid
  // unless the layout snaps them.
  view.setPageMargins(QMarginsF(3.3, 2.7, 1.1, 0.9));
  uitest::showAt(view, 333, 257);
  std::vector<uitest::FixturePage> fixturePages(2);
  fixturePages[0].mediaBox = {0, 0, 301.7, 203.3};
  fixturePages[1].mediaBox = {0, 0, 250.1, 280.9};
  fixturePages[1].rotate = 90;
  view.setDocument(uitest::makeDocument(fixturePages));
  view.setScaleFactor(GetParam());
  // Where the column is taller than the view, this scrolls the first page partly out at the top,
  // giving it a negative origin.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 3);
  const QImage shown = uitest::grabViewport(view);
  const double ratio = view.backingScaleFactor();
  int checked = 0;
  for (const auto& page : view.visiblePages()) {
    const QRectF rect = view.pageToView(view.pageBounds(*page), *page);
    const QPointF origin = rect.topLeft() * ratio;
    // The pattern is counted from this origin, so the pixel checks would mean nothing if it were
    // not whole.
    ASSERT_DOUBLE_EQ(origin.x(), std::round(origin.x()));
    ASSERT_DOUBLE_EQ(origin.y(), std::round(origin.y()));
    const QRect device = QRectF(origin, rect.size() * ratio).toAlignedRect().intersected(shown.rect());
    // Every whole device pixel of the page shows the pattern exactly: no blending with a neighbour.
    for (int y = device.top(); y < device.bottom() - 1; ++y) {
      // QRect::right() is the last column itself, so the loop leaves out the last two. A
      // fractional page width may cover the edge column only in part. The rows are treated the
      // same way.
      for (int x = device.left(); x < device.right() - 1; ++x) {
        const int px = x - int(origin.x()), py = y - int(origin.y());
        // Even rows are blue, odd rows are red in even columns, and the rest is white paper: (2,
        // 0) is blue, (2, 1) red and (3, 1) white.
        const QRgb expected = py % 2 == 0 ? qRgb(0, 0, 255) : px % 2 == 0 ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
        ASSERT_EQ(shown.pixel(x, y), expected) << "device pixel " << x << "," << y;
        ++checked;
      }
    }
  }
  // Guards against a pass with no pixels compared, for instance if no page were visible.
  EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(Scales, WholePixels, ::testing::Values(0.5, 0.73, 1.0, 2.0));

TEST(PageViewDrawing, DefaultDrawingShowsTheContentsInsideTheDisplayBox) {
  ui::PageView view;
  uitest::showAt(view, 400, 500);
  uitest::FixturePage fixture;
  fixture.mediaBox = {0, 0, 300, 300};
  // The crop box keeps the lower half of the page: the text at y = 100 lies inside it, the text at
  // y = 200 above.
  fixture.cropBox = gfx::Rect::fromEdges(0, 0, 300, 150);
  fixture.runs.push_back({20, 100, 40, "Inside"});
  fixture.runs.push_back({20, 200, 40, "Outside"});
  view.setDocument(uitest::makeDocument({fixture}));
  // Green tells the background apart from white paper, so the last check also shows that the paper
  // ends at the crop box.
  view.setBackgroundColor(Qt::green);
  view.setScaleFactor(1);
  const QImage shown = uitest::grabViewport(view);
  const auto page = view.page(0);
  const double r = view.backingScaleFactor();
  auto darkIn = [&](gfx::Rect user) {
    const QRect area = QRectF(view.pageToView(user, *page).topLeft() * r, view.pageToView(user, *page).size() * r)
                           .toAlignedRect()
                           .intersected(shown.rect());
    int dark = 0;
    // QRect's bottom and right are inclusive, hence <= here.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) dark += qGray(shown.pixel(x, y)) < 100;
    return dark;
  };
  EXPECT_GT(darkIn({20, 95, 120, 35}), 50);
  // The text above the crop box is not drawn: the background shows there.
  const QPointF above = view.pageToView(gfx::Point{60, 210}, *page) * r;
  EXPECT_EQ(shown.pixel(above.toPoint()), qRgb(0, 255, 0));
}

TEST(PageViewDrawing, OverlayWidgetsStayAbovePages) {
  ui::PageView view;
  uitest::showAt(view, 300, 300);
  view.setDocument(uitest::letterPages(1));
  view.setAutoScales(true);
  // The label is a child of the viewport, the same widget the pages are painted on, so it can
  // cover them.
  auto* overlay = new QLabel(view.viewport());
  // Without this the label would not fill its area with the palette colour tested below.
  overlay->setAutoFillBackground(true);
  overlay->setBackgroundRole(QPalette::Window);
  QPalette palette = overlay->palette();
  palette.setColor(QPalette::Window, Qt::magenta);
  overlay->setPalette(palette);
  overlay->setGeometry(100, 100, 40, 30);
  overlay->show();
  // Redrawing and laying out after the label is shown must not bring the pages in front of it.
  view.invalidateAll();
  view.layoutDocumentView();
  const QImage shown = view.viewport()->grab().toImage();
  const double r = view.backingScaleFactor();
  // (120, 115) is the middle of the label: 100 + 40 / 2 and 100 + 30 / 2.
  EXPECT_EQ(shown.pixelColor(QPoint(int(120 * r), int(115 * r))), QColor(Qt::magenta));
  // A page lies under the same point, so the magenta really covers a page and not bare background.
  ASSERT_NE(view.pageAt(QPointF(120, 115)), nullptr);
}

TEST(PageViewDrawing, AnnotationDisplayCanBeSwitchedOffPerPage) {
  CountingView view;
  uitest::showAt(view, 300, 300);
  view.setDocument(uitest::letterPages(2));
  uitest::grabViewport(view);
  const int before = view.drawPageCalls;
  view.setDisplaysAnnotations(*view.page(0), true);  // already on: nothing to draw again
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawPageCalls, before);
  view.setDisplaysAnnotations(*view.page(0), false);
  EXPECT_FALSE(view.displaysAnnotations(*view.page(0)));
  EXPECT_TRUE(view.displaysAnnotations(*view.page(1)));
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawPageCalls, before + 1);
}

}  // namespace

namespace {

// Pixels of a page-space rectangle, as grabbed from the view.
QImage pixelsOf(ui::PageView& view, const pdf::Page& page, const gfx::Rect& user) {
  // Each call grabs the view again, so the pixels reflect whatever was set just before.
  const QImage shown = uitest::grabViewport(view);
  const double r = view.backingScaleFactor();
  const QRectF area = view.pageToView(user, page);
  return shown.copy(QRectF(area.topLeft() * r, area.size() * r).toAlignedRect());
}

using uitest::countColour;

TEST(PageViewDrawing, AnnotationsAndOverlaysDrawUnlessLeftOut) {
  ui::PageView view;
  uitest::showAt(view, 400, 500);
  auto document = uitest::makeDocument({uitest::FixturePage{}});
  auto page = document->page(0);
  auto square = pdf::Annotation::create("Square", gfx::Rect::fromEdges(100, 500, 300, 700));
  page->annotations().add(square);
  square->setColor(gfx::Rgba{1, 0, 0, 1});
  square->setBorderWidth(8);
  page->annotations().addOverlay(uitest::greenOverlay(gfx::Rect::fromEdges(100, 100, 300, 200)));
  view.setDocument(document);
  view.setScaleFactor(0.5);
  // The first rectangle covers the whole square, whose border of 8 points is 4 view pixels wide at
  // 0.5. The second stays 20 points inside the overlay, clear of its edges.
  const gfx::Rect squareEdge{100, 500, 200, 200}, overlayArea{120, 120, 160, 60};
  EXPECT_GT(countColour(pixelsOf(view, *page, squareEdge), qRgb(255, 0, 0)), 100);
  EXPECT_GT(countColour(pixelsOf(view, *page, overlayArea), qRgb(0, 255, 0)), 1000);

  // The predicate picks out one annotation by its address. Setting it has to redraw the page by
  // itself, as nothing is invalidated here, and the overlay must remain.
  view.setAnnotationSkipPredicate(
      [&](const pdf::Page&, const pdf::Annotation& annotation) { return &annotation == square.get(); });
  EXPECT_EQ(countColour(pixelsOf(view, *page, squareEdge), qRgb(255, 0, 0)), 0);
  EXPECT_GT(countColour(pixelsOf(view, *page, overlayArea), qRgb(0, 255, 0)), 1000);

  // An empty predicate leaves nothing out, so the checks below depend on the display switch alone.
  // That switch removes overlays as well as annotations.
  view.setAnnotationSkipPredicate({});
  view.setDisplaysAnnotations(*page, false);
  EXPECT_EQ(countColour(pixelsOf(view, *page, squareEdge), qRgb(255, 0, 0)), 0);
  EXPECT_EQ(countColour(pixelsOf(view, *page, overlayArea), qRgb(0, 255, 0)), 0);
}

}  // namespace
