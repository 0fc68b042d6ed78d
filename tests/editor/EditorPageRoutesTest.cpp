// Which route the editor view draws a page by: the matched raster, an older raster scaled, or the plain
// annotated drawing, over a cache pre-filled with solid red rasters.

#include <thread>

#include "EditorFixture.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace editor::testing {
namespace {

// A point of the page away from its bar and its annotation, and the annotation's centre, as image pixels.
QPoint blankPoint(const QImage& image) { return {image.width() * 3 / 4, image.height() / 3}; }
// PDF points count up from the page's bottom while image rows count down from the top, so the row
// is the height less the scaled distance. On a 300-point-high page at 2 pixels a point the image
// has 600 rows and the result is (250, 350).
QPoint annotationPoint(const QImage& image, double pixelsPerPoint) {
  return {int(125 * pixelsPerPoint), image.height() - int(125 * pixelsPerPoint)};
}

class EditorRoutesTest : public EditorTest, public ::testing::WithParamInterface<double> {};

TEST_P(EditorRoutesTest, EachStateDrawsByItsRoute) {
  const double scale = GetParam();
  // Declared outside the rows so that the annotation stored by the inline-editing row stays owned
  // while that row draws.
  std::shared_ptr<pdf::Annotation> edited;  // the inline editor holds what it edits
  struct Row {
    const char* name;
    PageSpec page;
    std::function<void(EditorPDFView&, pdf::Page&)> setUp;
    // Whether the stored red raster must show; a false row must draw the page plainly and record
    // no miss.
    bool matched;
  };
  const std::vector<Row> rows = {
      {"matched", {}, [](EditorPDFView&, pdf::Page&) {}, true},
      {"live text never reads the cache", {}, [](EditorPDFView& v, pdf::Page&) { v.setLiveTextEnabled(true); }, false},
      {"matched rendering off", {},
       [](EditorPDFView& v, pdf::Page&) {
         // The draw state is published after the assignment, so that the draw that follows works
         // from a state holding the new flag.
         v.acrobatMatchedRendering = false;
         v.publishDrawState();
       },
       false},
      {"rotated 90", {200, 300, 90}, [](EditorPDFView&, pdf::Page&) {}, false},
      {"rotated 180", {200, 300, 180}, [](EditorPDFView&, pdf::Page&) {}, false},
      {"rotated 270", {200, 300, 270}, [](EditorPDFView&, pdf::Page&) {}, false},
      {"rotated -90", {200, 300, -90}, [](EditorPDFView&, pdf::Page&) {}, false},
      {"rotated 360", {200, 300, 360}, [](EditorPDFView&, pdf::Page&) {}, true},
      {"editing inline", {},
       [&edited](EditorPDFView& v, pdf::Page& p) {
         edited = p.annotations().all().front();
         v.editingWidget = edited;
         v.publishDrawState();
       },
       false},
      {"interaction pause", {}, [](EditorPDFView& v, pdf::Page&) { v.noteInteraction(); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto document = open({row.page});
    auto view = makeView(document);
    auto page = view->page(0);
    // A turned page has no axis-aligned grid of its bounds: its raster is stored at the unturned one's.
    const auto grid = *raster::RasterScale::deviceGrid(view->pageBounds(*page), gfx::Affine{scale, 0, 0, scale, 0, 0});
    // The fitting raster is stored before the row's own set-up in each case. A page that does not
    // come out red therefore passed the cache by; it did not merely find it empty.
    storeWhole(page->stableID(), grid, solidImage(int(grid.pixelWidth), int(grid.pixelHeight)));
    row.setUp(*view, *page);
    const QImage drawn = draw(*view, *page, scale);
    ASSERT_FALSE(drawn.isNull());
    // Comparing the two truth values checks both directions: a missing red fails a matched row,
    // and a red pixel fails a plain one.
    EXPECT_EQ(drawn.pixel(blankPoint(drawn)) == kRasterRed, row.matched);
    if (row.matched) {
      // Nothing is drawn over a hit: not the annotation, not the bar.
      EXPECT_EQ(drawn.pixel(annotationPoint(drawn, scale)), kRasterRed);
      // The bar covers the point 30 points from the left at mid-height, where the plain route
      // draws black.
      EXPECT_EQ(drawn.pixel(int(30 * scale), drawn.height() / 2), kRasterRed);
    } else {
      EXPECT_EQ(view->pendingMissCount(), 0u) << "a plain route asks for no raster";
    }
    settle();
  }
}

// At 2 pixels a point both the raster and the sampled points double, so a mix-up of points and
// pixels that 1 would hide shows up.
INSTANTIATE_TEST_SUITE_P(PixelsPerPoint, EditorRoutesTest, ::testing::Values(1.0, 2.0));

// The limit is inclusive: 3,000 x 2,000 is exactly 6,000,000 pixels and is looked up whole. A
// height of 2,000.5 points needs 2,001 rows, 6,003,000 pixels, and is looked up by cells.
TEST_F(EditorTest, SixMillionPixelsAreLookedUpWholeAndOneMoreCellByCell) {
  struct Row {
    double height;  // points, at one pixel a point, on a 3,000-point-wide page
    bool whole;
  };
  // 3,000 x 2,000 pixels, then one row more.
  for (const Row row : {Row{2000, true}, Row{2000.5, false}}) {
    SCOPED_TRACE(row.height);
    auto document = open({{3000, row.height}});
    auto view = makeView(document, {300, 200});
    // Fitting is turned off before the scale is set, since a fit to this small view would replace
    // the scale of 1 that the pixel counts rest on.
    view->fitToWindow = false;
    view->setScaleFactor(1);
    view->publishDrawState();
    auto page = view->page(0);
    const auto grid = gridOf(*view, *page, 1);
    storeWhole(page->stableID(), grid, solidImage(int(grid.pixelWidth), int(grid.pixelHeight)));
    const QImage drawn = draw(*view, *page, 1);
    // Either way the page's whole raster shows: as the hit, or as the stand-in for the missing cells.
    EXPECT_EQ(drawn.pixel(drawn.width() - 10, 10), kRasterRed);
    // The colour cannot tell the two lookups apart, but the miss can. Only a whole raster was
    // stored, so the lookup by cells finds none of them and records a miss even though the page
    // looks right.
    EXPECT_EQ(view->pendingMiss(page->stableID()).has_value(), !row.whole);
    settle();
  }
}

// Nothing is stored in the cache here, so there is neither a hit nor an older raster to scale, and
// the page's own contents must appear.
TEST_F(EditorTest, ThePlainRouteDrawsContentsAndAnnotationsAndRecordsAMiss) {
  auto document = open({{}});
  auto view = makeView(document);
  auto page = view->page(0);
  const QImage drawn = draw(*view, *page, 1);
  EXPECT_EQ(drawn.pixel(blankPoint(drawn)), 0xffffffffu);
  EXPECT_EQ(qGray(drawn.pixel(30, drawn.height() / 2)), 0) << "the bar";
  const QRgb annotation = drawn.pixel(annotationPoint(drawn, 1));
  EXPECT_EQ(qRed(annotation), 255);
  EXPECT_EQ(qBlue(annotation), 0) << "the yellow square";
  const auto miss = view->pendingMiss(page->stableID());
  ASSERT_TRUE(miss);
  // No settle() comes between the draw and this check, so the miss is recorded but not yet handed
  // over as a request.
  EXPECT_FALSE(miss->rendering);
  EXPECT_EQ(miss->grid, gridOf(*view, *page, 1));
}

TEST_F(EditorTest, ARasterOfAnotherSizeUnderThePagesKeyIsAMiss) {
  auto document = open({{}});
  auto view = makeView(document);
  auto page = view->page(0);
  const auto grid = gridOf(*view, *page, 2);
  storeWhole(page->stableID(), grid, solidImage(int(grid.pixelWidth) - 1, int(grid.pixelHeight)));
  const QImage drawn = draw(*view, *page, 2);
  EXPECT_EQ(drawn.pixel(blankPoint(drawn)), 0xffffffffu);
  EXPECT_TRUE(view->pendingMiss(page->stableID()));
}

TEST_F(EditorTest, AnOlderRasterOfThePageStandsInScaledOverTheWholePage) {
  auto document = open({{}});
  auto view = makeView(document);
  auto page = view->page(0);
  const auto older = gridOf(*view, *page, 1);
  storeWhole(page->stableID(), older, solidImage(int(older.pixelWidth), int(older.pixelHeight)));
  // The only raster was made for 1 pixel a point and the page is drawn at 2, so it has to be
  // stretched to twice its width and height. The two opposite corners below prove that it reaches
  // the edges.
  const QImage drawn = draw(*view, *page, 2);
  EXPECT_EQ(drawn.pixel(blankPoint(drawn)), kRasterRed);
  EXPECT_EQ(drawn.pixel(0, 0), kRasterRed);
  EXPECT_EQ(drawn.pixel(drawn.width() - 1, drawn.height() - 1), kRasterRed);
  const auto miss = view->pendingMiss(page->stableID());
  ASSERT_TRUE(miss) << "the exact raster is still asked for";
  EXPECT_EQ(miss->grid, gridOf(*view, *page, 2));
}

TEST_F(EditorTest, APageMissingFromTheSnapshotCausesOnePublicationHoweverOftenItIsDrawn) {
  auto document = open({{}, {}, {}});
  auto view = makeView(document);
  auto hidden = view->page(2);  // never visible: not in the snapshot
  const std::uint64_t before = view->publicationCount();
  // Recorded once on this thread; the four threads then draw from the same recording at the same
  // time.
  const ui::PageDrawing recorded = record(*view, *hidden);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      const QImage drawn = drawRecorded(*view, *hidden, recorded, 1);
      EXPECT_EQ(drawn.pixel(blankPoint(drawn)), 0xffffffffu);
    });
  for (auto& thread : threads) thread.join();
  // A page outside the snapshot is drawn plainly and leaves no miss, so the only trace of the
  // draws is the publication counted below.
  EXPECT_EQ(view->pendingMissCount(), 0u);
  settle();
  // Four draws add one publication, not four, and it is counted only after settle().
  EXPECT_EQ(view->publicationCount(), before + 1);
}

TEST_F(EditorTest, StandInLinesAreHalfASecondApart) {
  LoggedLines log("stand-in ");
  auto document = open({{}});
  auto view = makeView(document);
  auto page = view->page(0);
  const auto grid = gridOf(*view, *page, 1);
  storeWhole(page->stableID(), grid, solidImage(int(grid.pixelWidth), int(grid.pixelHeight)));
  // The steps put the draws at 0, 0.2, 0.49, 0.5 and 1.1 seconds. The one at 0.49 falls just short
  // of the half second and must stay silent, while the one at 0.5 is logged.
  for (const double step : {0.0, 0.2, 0.29, 0.01, 0.6}) {
    clock.advance(step);
    draw(*view, *page, 1.5);
  }
  const std::vector<QString> lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);  // at 0, 0.5 and 1.1 seconds
  // The line gives the size of the raster standing in, not of the one the draw asked for.
  EXPECT_TRUE(lines.front().startsWith(QString("stand-in %1x%2 footprint").arg(grid.pixelWidth).arg(grid.pixelHeight)))
      << lines.front().toStdString();
}

}  // namespace
}  // namespace editor::testing
