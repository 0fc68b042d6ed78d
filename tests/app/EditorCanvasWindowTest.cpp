// The window's editor view as its canvas controller keeps it: the real view, in a real window.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "AppFixtures.h"
#include "DrivenEditor.h"
#include "app/EditorCanvasController.h"
#include "app/EditorCanvasView.h"
#include "document/PDFFileDocument.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSelection.h"
#include "support/PdfFromObjects.h"
#include "support/QtTestChecks.h"
#include "support/TestSupport.h"

namespace {

// Checks the real editor view after its controller has worked on it, mostly in a window opened
// from a file in a temporary folder and once in a DrivenEditor without a window. A change made
// through the window or its document reaches the view in a later turn of the event loop, so tests
// wait with the QTRY macros before they compare. The folder is declared before the application, so
// it outlives the windows that show its files. twoPages() lists its objects in number order from
// 1: the pages are objects 3 and 4, the first has a square annotation and the second is turned by
// 90 degrees.
std::string twoPages() {
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [5 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 >>",
      "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /C [1 0 0] >>",
  });
}

// Gives null when the file could not be opened, so callers assert on the result before they use
// it. Running out of time while waiting for the window to appear is not treated as a failure.
app::DocumentWindow* shownWindow(apptest::Application& application, const testsupport::TempDir& dir,
                                 const std::string& name, const std::string& bytes) {
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, name, bytes));
  if (!window) return nullptr;
  window->show();
  (void)QTest::qWaitForWindowExposed(window);
  return window;
}

TEST(EditorCanvasWindow, TheWindowShowsItsFileInTheEditorViewSetUpAsTheCanvasDoes) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = shownWindow(application, dir, "Zażółć gęślą jaźń – Ψυχή.pdf", twoPages());
  ASSERT_NE(window, nullptr);
  editor::EditorPDFView* view = window->canvas();
  EXPECT_EQ(view->document(), window->document()->pdf());
  // Compares addresses: the view must use the window's own undo manager, not an equal one.
  EXPECT_EQ(&*view->undoManager(), &window->undoManager());
  EXPECT_EQ(view->pageCount(), 2);
  EXPECT_EQ(view->displayMode(), ui::DisplayMode::singlePage);
  EXPECT_TRUE(view->fitToWindow);
  EXPECT_TRUE(view->autoScales());
  EXPECT_FALSE(view->liveTextEnabled());
  EXPECT_EQ(view->tool(), editor::EditorTool::select);
  EXPECT_TRUE(view->drawOpsForPage && view->onEdit && view->onPageVisualChange && view->onWidgetEditEnded &&
              view->onThumbnailNavigate && view->thumbnailPageIndex && view->onPageChange);
  for (int i = 0; i < view->pageCount(); ++i)
    EXPECT_FALSE(view->displaysAnnotations(*view->page(i))) << "annotations are the editor's to draw";
  EXPECT_TRUE(view->hasWindowInputFilter());

  // Zooming and turning the page drop the misses of what was shown before. (A zoom by the user turns the fit
  // off first, as the canvas does.)
  view->fitToWindow = false;
  // Each change gets a newly recorded miss, so the second cannot pass on the strength of the first
  // having emptied the list.
  for (const auto& change : std::vector<std::function<void()>>{[&] { view->setScaleFactor(view->scaleFactor() * 1.5); },
                                                                [&] { view->goToPage(1); }}) {
    raster::RasterScale::DeviceGrid grid;
    grid.pixelWidth = 300;
    grid.pixelHeight = 400;
    view->recordPendingMiss(view->page(0)->stableID(), grid, pdf::Box::crop);
    // Without this, a miss that was never recorded would look like one that was dropped.
    ASSERT_EQ(view->pendingMissCount(), 1u);
    change();
    EXPECT_EQ(view->pendingMissCount(), 0u);
  }
  // The page the user turned to reaches the document, a moment later.
  EXPECT_TRUE(window->canvasController().isPageReportPending());
  // The page was turned on the view, not through the document, so it counts as the user's and
  // arrives by way of the delayed report.
  QTRY_COMPARE(window->document()->currentPageIndex(), 1);

  // An edit reaches the document.
  view->onEdit(view->page(0));
  EXPECT_TRUE(window->document()->isEdited());
}

TEST(EditorCanvasWindow, TheWindowsToolColoursZoomAndMatchesReachTheViewOnTheNextTurn) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = shownWindow(application, dir, "Přehled.pdf", apptest::pagesPdf(3));
  ASSERT_NE(window, nullptr);
  editor::EditorPDFView* view = window->canvas();
  window->setTool(editor::EditorTool::draw);
  window->setInkWidth(7);
  window->zoomIn();
  // The calls above have only asked for a pass; the view has not followed yet.
  EXPECT_TRUE(window->canvasController().isUpdateScheduled());
  // One pass writes the tool, the ink width and the zoom, so once the tool has arrived the rest is
  // compared without waiting.
  QTRY_COMPARE(view->tool(), editor::EditorTool::draw);
  EXPECT_EQ(view->inkWidth, 7);
  EXPECT_FALSE(view->fitToWindow);
  EXPECT_FALSE(view->autoScales());
  // std::get throws unless the zoom is a custom one, so this also checks that zooming in left the
  // fit.
  EXPECT_DOUBLE_EQ(view->scaleFactor(), std::get<app::PageZoom::Custom>(window->zoom().value).scale);

  // A page the document is asked to show is shown; the update's own page change goes back to nobody.
  window->document()->goToPage(2, true);
  QTRY_COMPARE(view->currentPageIndex(), 2);
  EXPECT_FALSE(window->canvasController().isPageReportPending());

  // Matches show highlighted; none clears them.
  const auto found = pdf::TextSelection::inRect(view->page(2), gfx::Rect{0, 0, 612, 792});
  // An empty selection would leave nothing to highlight, and the count below would then say
  // nothing about the controller.
  ASSERT_FALSE(found.isEmpty());
  window->setFindMatches({{found}, 0});
  QTRY_COMPARE(view->highlightedSelections().size(), 1u);
  window->setFindMatches({});
  QTRY_VERIFY(view->highlightedSelections().empty());

  window->fitPage();
  // The pass writes fitToWindow before autoScales, so waiting for the second covers both.
  QTRY_VERIFY(view->autoScales());
  EXPECT_TRUE(view->fitToWindow);
}

TEST(EditorCanvasWindow, AScaleThatIsNotANumberLeavesTheViewsScale) {
  apptest::FreshSettings settings;
  apptest::DrivenEditor editor(apptest::pagesPdf(2), app::PageZoom::custom(1.25), QSize(600, 800));
  editor::EditorPDFView& view = editor.view;
  // No update is called first: making the controller has already applied the 1.25.
  EXPECT_DOUBLE_EQ(view.scaleFactor(), 1.25);
  editor.state.zoom = app::PageZoom::custom(std::numeric_limits<double>::quiet_NaN());
  // The pass still turns the fit and the automatic scaling off but writes no scale, so the view
  // keeps its 1.25.
  editor.controller->update();
  EXPECT_DOUBLE_EQ(view.scaleFactor(), 1.25);
  EXPECT_FALSE(view.autoScales());
  EXPECT_FALSE(std::isnan(view.scaleFactor()));
}

TEST(EditorCanvasWindow, ALockedFileShowsNoPagesUntilItIsUnlocked) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window =
      shownWindow(application, dir, "Zamknięty.pdf", apptest::encrypted(apptest::pagesPdf(2), "hasło", "owner"));
  ASSERT_NE(window, nullptr);
  // A locked document gives the view no pages, although the file has two.
  EXPECT_EQ(window->canvas()->pageCount(), 0);
  EXPECT_TRUE(window->passwordCover()->isVisible());
  ASSERT_TRUE(window->document()->unlock("hasło"));
  // The pages come with a later pass, not within unlock() itself.
  QTRY_COMPARE(window->canvas()->pageCount(), 2);
  // isHidden() tells that the cover itself was hidden; isVisible() would also be false if merely
  // its parent were not shown.
  QTRY_VERIFY(window->passwordCover()->isHidden());
}

}  // namespace
