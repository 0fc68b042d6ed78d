// The editor view's set-up, document replacement, layout publication, fit rule, window filter and teardown.

#include <QCoreApplication>
#include <QTest>

#include "EditorFixture.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace editor::testing {
namespace {

using Result = rastercache::MatchedRasterCache::Lookup::Result;

class EditorLifecycleTest : public EditorTest {
 protected:
  // Whether the cache still holds the raster stored for the page.
  bool holds(EditorPDFView& view, pdf::Page& page, const raster::RasterScale::DeviceGrid& grid) {
    // Only an exact hit counts; an older raster that could merely stand in is not taken as held.
    return cache->lookUpWholePage(page.stableID(), grid, pdf::Box::crop).result == Result::hit;
  }
};

TEST_F(EditorLifecycleTest, ReplacingTheDocumentForgetsTheOldOneOnlyWhenItChanges) {
  auto document = open({{}, {}});
  auto view = makeView(document);
  auto page = document->page(0);
  const auto grid = gridOf(*view, *page, 1);
  storeWhole(page->stableID(), grid, solidImage(int(grid.pixelWidth), int(grid.pixelHeight)));

  // The baseline is taken after makeView has set the document, so that first publication is not
  // counted.
  const std::uint64_t before = view->publicationCount();
  view->setDocument(document);
  settle();
  EXPECT_EQ(view->publicationCount(), before) << "the same document again publishes nothing";
  EXPECT_TRUE(holds(*view, *page, grid));

  view->setDocument(nullptr);
  settle();
  // Only a rise is required here, not an exact number of publications.
  EXPECT_GT(view->publicationCount(), before);
  EXPECT_FALSE(holds(*view, *page, grid)) << "no document after a document forgets it";
}

TEST_F(EditorLifecycleTest, DestroyingTheViewForgetsItsDocument) {
  // The document and the page are held outside the inner scope, so they outlive the view. The
  // raster can then only have gone because the view was destroyed, not because its document was.
  auto document = open({{}});
  auto page = document->page(0);
  raster::RasterScale::DeviceGrid grid;
  {
    auto view = makeView(document);
    grid = gridOf(*view, *page, 1);
    storeWhole(page->stableID(), grid, solidImage(int(grid.pixelWidth), int(grid.pixelHeight)));
    // Proves the raster was there to be forgotten; without this, the check at the end would also
    // pass if storing had failed.
    ASSERT_EQ(cache->lookUpWholePage(page->stableID(), grid, pdf::Box::crop).result, Result::hit);
  }
  settle();
  EXPECT_NE(cache->lookUpWholePage(page->stableID(), grid, pdf::Box::crop).result, Result::hit);
}

TEST_F(EditorLifecycleTest, TheWindowFilterComesWithTheFirstShowAndGoesWithTheWindow) {
  auto document = open({{}});
  auto view = makeView(document);
  // A view that has never been shown has neither the filter nor a pause; both come with the
  // window.
  EXPECT_FALSE(view->hasWindowInputFilter());
  EXPECT_FALSE(view->suppressingMatchedRaster());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  EXPECT_TRUE(view->hasWindowInputFilter());
  EXPECT_TRUE(view->suppressingMatchedRaster()) << "entering a window counts as an interaction";
  // Events still reach the view through the filter.
  QTest::keyClick(view.get(), Qt::Key_End);
  EXPECT_EQ(view->currentPageIndex(), 0);

  QWidget other;
  view->setParent(&other);
  EXPECT_FALSE(view->hasWindowInputFilter()) << "leaving the window removes it";
  // The view must leave its parent before the scope ends. A QWidget deletes its children, and the
  // view also belongs to the unique_ptr, so it would otherwise be deleted twice.
  view->setParent(nullptr);
}

TEST_F(EditorLifecycleTest, FitFollowsTheViewOnlyWhenItIsLargeEnoughAndHasADocument) {
  struct Row {
    const char* name;
    QSize size;
    bool withDocument;
    // Whether applyFitToWindow may change the scale. The 41 x 40 row shows that one side above 40
    // is not enough.
    bool fitted;
  };
  const Row rows[] = {
      {"40 x 40", {40, 40}, true, false},
      {"41 x 40", {41, 40}, true, false},
      {"no document", {400, 500}, false, false},
      {"400 x 500", {400, 500}, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto document = open({{400, 500}});
    auto view = std::make_unique<EditorPDFView>(*cache);
    view->setScaleFactor(3);
    if (row.withDocument) view->setDocument(document);
    // Automatic scaling is turned off so that it cannot move the scale away from the 3 set on the
    // next line.
    view->setAutoScales(false);
    view->setScaleFactor(3);
    // The viewport is the view less its frame and scroll bars: size the viewport itself.
    view->resize(row.size + (view->size() - view->viewport()->size()));
    // Set once more because the resize may have changed the scale; what is measured below is then
    // the work of applyFitToWindow alone.
    view->setScaleFactor(3);
    view->applyFitToWindow();
    // The page is as large as the biggest viewport, so it cannot fit at 3 and a fit that did
    // nothing would be noticed.
    if (row.fitted)
      EXPECT_NEAR(view->scaleFactor(), view->scaleFactorForSizeToFit(), 0.02);
    else
      EXPECT_DOUBLE_EQ(view->scaleFactor(), 3);
  }
}

TEST_F(EditorLifecycleTest, ALayoutPassPublishesTheDrawStateOnce) {
  auto document = open({{}, {}});
  auto view = makeView(document);
  const std::uint64_t before = view->publicationCount();
  // A new size lays out, and the fit changes the scale, which lays out again inside the first pass.
  view->resize(300, 700);
  view->layoutDocumentView();
  // The inner layout pass must not publish on its own: two passes, one inside the other, still add
  // one publication.
  EXPECT_EQ(view->publicationCount(), before + 1);
}

TEST_F(EditorLifecycleTest, LiveTextDecidesWhetherThePageViewDrawsAnnotationsOnEveryPage) {
  auto first = open({{}, {}, {}});
  auto second = open({{}, {}, {}});
  auto view = makeView(first);
  // The document is replaced before the checks, so they show that the setting reaches the pages of
  // a later document, not just those of the first.
  view->setDocument(second);
  for (int i = 0; i < view->pageCount(); ++i) EXPECT_FALSE(view->displaysAnnotations(*view->page(i))) << i;
  view->setLiveTextEnabled(true);
  for (int i = 0; i < view->pageCount(); ++i) EXPECT_TRUE(view->displaysAnnotations(*view->page(i))) << i;
  // The first document was last shown with live text off; bringing it back must not bring back
  // that earlier setting.
  view->setDocument(first);
  for (int i = 0; i < view->pageCount(); ++i)
    EXPECT_TRUE(view->displaysAnnotations(*view->page(i))) << "live text on keeps the pages' own setting";
}

}  // namespace
}  // namespace editor::testing
