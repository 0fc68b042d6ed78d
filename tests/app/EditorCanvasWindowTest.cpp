// The window shows its file in the editor view, set up as the document window's canvas sets it up.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "AppFixtures.h"
#include "app/DocumentEditorSetup.h"
#include "document/PDFFileDocument.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/MatchedRasterCache.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace {

std::string twoPages() {
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [5 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 >>",
      "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /C [1 0 0] >>",
  });
}

TEST(DocumentEditorSetup, TheWindowShowsItsFileInTheEditorViewSetUpAsTheCanvasDoes) {
  testsupport::TempDir dir;
  const std::string path = dir.file("Zażółć gęślą jaźń – Ψυχή.pdf");
  const std::string bytes = twoPages();
  testsupport::writeBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  apptest::Application application;
  app::DocumentWindow* window = apptest::openWindow(application, QString::fromStdString(path));
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  editor::EditorPDFView* view = window->canvas();
  EXPECT_EQ(view->document(), window->document()->pdf());
  EXPECT_EQ(&*view->undoManager(), &window->undoManager());
  EXPECT_EQ(view->pageCount(), 2);
  EXPECT_EQ(view->displayMode(), ui::DisplayMode::singlePage);
  EXPECT_TRUE(view->fitToWindow);
  EXPECT_FALSE(view->liveTextEnabled());
  EXPECT_EQ(view->tool(), editor::EditorTool::select);
  EXPECT_TRUE(view->drawOpsForPage);
  EXPECT_TRUE(view->onEdit);
  for (int i = 0; i < view->pageCount(); ++i)
    EXPECT_FALSE(view->displaysAnnotations(*view->page(i))) << "annotations are the editor's to draw";
  EXPECT_TRUE(view->hasWindowInputFilter());

  // Zooming and turning the page drop the misses of what was shown before. (A zoom by the user turns the fit
  // off first, as the canvas does.)
  view->fitToWindow = false;
  for (const auto& change : std::vector<std::function<void()>>{[&] { view->setScaleFactor(view->scaleFactor() * 1.5); },
                                                                [&] { view->goToPage(1); }}) {
    raster::RasterScale::DeviceGrid grid;
    grid.pixelWidth = 300;
    grid.pixelHeight = 400;
    view->recordPendingMiss(view->page(0)->stableID(), grid, pdf::Box::crop);
    ASSERT_EQ(view->pendingMissCount(), 1u);
    change();
    EXPECT_EQ(view->pendingMissCount(), 0u);
  }

  // An edit reaches the document.
  view->onEdit(view->page(0));
  EXPECT_TRUE(window->document()->isEdited());
}

}  // namespace

namespace {

TEST(DocumentEditorSetup, WithoutAFileDocumentAnEditDropsThePagesMatchedRasters) {
  editor::EditorPDFView view;
  app::setUpDocumentEditor(view, nullptr);
  const std::string bytes = twoPages();
  auto document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  view.setDocument(document);
  auto page = view.page(0);
  rastercache::MatchedRasterCache& cache = view.rasterCache();
  const auto grid = raster::RasterScale::deviceGrid(view.pageBounds(*page), gfx::Affine{1, 0, 0, 1, 0, 0});
  ASSERT_TRUE(grid);
  // A render of the page finished before the edit.
  view.recordPendingMiss(page->stableID(), *grid, pdf::Box::crop);
  QTest::qWait(50);
  QElapsedTimer waited;
  waited.start();
  while (cache.lookUpWholePage(page->stableID(), *grid, pdf::Box::crop).result !=
             rastercache::MatchedRasterCache::Lookup::Result::hit &&
         waited.elapsed() < 20000)
    QTest::qWait(10);
  ASSERT_EQ(cache.lookUpWholePage(page->stableID(), *grid, pdf::Box::crop).result,
            rastercache::MatchedRasterCache::Lookup::Result::hit);
  view.onEdit(page);
  QTest::qWait(50);
  EXPECT_NE(cache.lookUpWholePage(page->stableID(), *grid, pdf::Box::crop).result,
            rastercache::MatchedRasterCache::Lookup::Result::hit);
}

}  // namespace
