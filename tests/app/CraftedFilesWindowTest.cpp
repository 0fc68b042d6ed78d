// A document window opens each crafted file and shows its reachable pages, or the user is told why a file
// cannot be shown and the program goes on to the next file.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "AppFixtures.h"
#include "app/DocumentWindow.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "support/CraftedFiles.h"
#include "support/PdfFromObjects.h"

namespace {

// One application opens all the files and keeps their windows, so a file that damaged shared state
// would show up when a later one is opened.
TEST(DocumentWindowFiles, ShowsThePagesACraftedFileReachesAndGoesOn) {
  testsupport::TempDir dir;
  apptest::Application application;
  for (const auto& crafted : testsupport::craftedFiles()) {
    SCOPED_TRACE(crafted.name);
    const std::string path = dir.file(crafted.name + ".pdf");
    testsupport::writeBytes(path, crafted.bytes);
    app::DocumentWindow* window = apptest::openWindow(application, QString::fromStdString(path));
    ASSERT_NE(window, nullptr) << application.prompts.errors.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui::PageView* view = window->canvas();
    // The expected number is of pages that can be reached through the page tree, which a crafted
    // file need not state truthfully itself.
    ASSERT_EQ(view->pageCount(), crafted.reachablePages);
    for (int i = 0; i < view->pageCount(); ++i) {
      view->goToPage(i);
      EXPECT_EQ(view->currentPageIndex(), i);
      // Grabbing the window paints it at once, so the drawing code runs for this page before the
      // next one is chosen.
      EXPECT_FALSE(window->grab().isNull());  // painted
    }
    QTest::keyClick(view, Qt::Key_End);
    // Going on from the last page must stay there: with three reachable pages the index remains 2,
    // and with one it remains 0.
    QTest::keyClick(view, Qt::Key_PageDown);  // past the last page
    EXPECT_EQ(view->currentPageIndex(), crafted.reachablePages - 1);
  }
  // A tree that leads nowhere at all is not a PDF to show: no window, the user is told, the next file opens.
  const std::string noTree = dir.file("no-tree.pdf");
  // The catalog's page tree reference leads to the number 42 instead of a dictionary, so there is
  // no page to reach.
  testsupport::writeBytes(noTree, core::bytesOf(testsupport::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "42"})));
  // The windows of the earlier files are still open, so the test compares with this count and not
  // with zero.
  const std::size_t windows = application.context.windows().size();
  EXPECT_EQ(apptest::openWindow(application, QString::fromStdString(noTree)), nullptr);
  EXPECT_EQ(application.context.windows().size(), windows);
  const QString error = apptest::shownError(application);
  EXPECT_TRUE(error.startsWith("no-tree.pdf")) << error.toStdString();
  const std::string fine = dir.file("fine.pdf");
  // A file already known to open is used again, so a failure here would point to what the refused
  // file left behind.
  testsupport::writeBytes(fine, testsupport::craftedFiles().front().bytes);
  app::DocumentWindow* window = apptest::openWindow(application, QString::fromStdString(fine));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->canvas()->pageCount(), 1);
}

TEST(DocumentWindowFiles, ShowsPagesFittedAndTurnsThemWithTheKeys) {
  RAV_REQUIRE_CORPUS();
  apptest::Application application;
  app::DocumentWindow* window =
      apptest::openWindow(application, QString::fromStdString(testsupport::corpusFile("gen-rl-pages-rotated.pdf")));
  ASSERT_NE(window, nullptr);
  window->resize(900, 700);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ui::PageView* view = window->canvas();
  EXPECT_EQ(view->pageCount(), 4);
  EXPECT_EQ(view->currentPageIndex(), 0);
  EXPECT_TRUE(view->autoScales());
  // A page fitted to the window leaves nothing to scroll. That is why the Up key further down
  // turns back a page, from 3 to 2, instead of moving within it.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(view->currentPageIndex(), 1);
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(view->currentPageIndex(), 3);
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(view->currentPageIndex(), 2);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(view->currentPageIndex(), 0);
  // A turned page is fitted as it shows: its box's height across.
  view->goToPage(1);
  const auto page = view->currentPage();
  // These bounds are the page's own box before turning, while the view's rectangle below is the
  // page as it appears.
  const gfx::Rect box = view->pageBounds(*page);
  const QRectF shown = view->pageToView(box, *page);
  // A quarter turn swaps the sides: a box of 612 by 792 would appear with a ratio of 792 to 612,
  // about 1.29. Using the unturned ratio would give about 0.77 and fail.
  EXPECT_NEAR(shown.width() / shown.height(), box.height / box.width, 1e-6);
  EXPECT_LE(shown.right(), view->viewport()->width());
  EXPECT_LE(shown.bottom(), view->viewport()->height());
}

TEST(DocumentWindowFiles, ALockedFileOpensUnderThePasswordCover) {
  RAV_REQUIRE_CORPUS();
  apptest::Application application;
  app::DocumentWindow* window =
      apptest::openWindow(application, QString::fromStdString(testsupport::corpusFile("gen-lo-form-userpw-r3.pdf")));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isLocked());
  EXPECT_TRUE(window->passwordCover()->isVisibleTo(window));
  // Being locked is not a failure to open: there is a window, but the canvas gets no pages until
  // the password is given.
  EXPECT_EQ(window->canvas()->pageCount(), 0);
}

}  // namespace
