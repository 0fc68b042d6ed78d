// The viewer window shows a PDF fitted to the window and turns its pages with the keys, or says why it
// cannot show a file.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "app/ViewerWindow.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "support/TestSupport.h"

namespace {

// The name ends in .pdf but the bytes are plain text, so the refusal has to come from the content.
// The view is left without a document.
TEST(ViewerWindow, FileThatIsNotAPdfShowsTheMessage) {
  testsupport::TempDir dir;
  const std::string path = dir.file("notes.pdf");
  testsupport::writeBytes(path, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
  app::ViewerWindow window;
  window.openFile(QString::fromStdString(path));
  EXPECT_EQ(window.message(), "This file is not a valid PDF.");
  EXPECT_EQ(window.pageView()->document(), nullptr);
}

// The message names the file alone, without its folder.
TEST(ViewerWindow, MissingFileSaysItCouldNotBeOpened) {
  app::ViewerWindow window;
  window.openFile("/nonexistent/folder/file.pdf");
  EXPECT_EQ(window.message(), "The file \"file.pdf\" could not be opened.");
}

// The keys are followed from page index 0: Page Down gives 1, End 3, Up 2 and Home 0.
TEST(ViewerWindow, PdfShowsItsPagesFittedAndTurnsThemWithTheKeys) {
  RAV_REQUIRE_CORPUS();
  app::ViewerWindow window;
  window.resize(900, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.openFile(QString::fromStdString(testsupport::corpusFile("gen-rl-pages-rotated.pdf")));
  EXPECT_TRUE(window.message().isEmpty());
  ui::PageView* view = window.pageView();
  ASSERT_NE(view->document(), nullptr);
  EXPECT_EQ(view->pageCount(), 4);
  EXPECT_EQ(view->currentPageIndex(), 0);
  EXPECT_TRUE(view->autoScales());
  // A scroll range of 0 means the whole page fits the height and there is nothing to scroll to.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  // The view has the focus as soon as the file is open, so the keys work without a click first.
  EXPECT_EQ(window.focusWidget(), view);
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
  // The box is measured before the page's rotation and the shown rectangle after it, so the
  // proportions swap: a box 200 wide and 100 high appears half as wide as it is high. Comparing
  // ratios leaves the zoom out of the check.
  const gfx::Rect box = view->pageBounds(*page);
  const QRectF shown = view->pageToView(box, *page);
  EXPECT_NEAR(shown.width() / shown.height(), box.height / box.width, 1e-6);
  // Right proportions alone could still run off the edge, so the page must also end inside the
  // viewport both ways.
  EXPECT_LE(shown.right(), view->viewport()->width());
  EXPECT_LE(shown.bottom(), view->viewport()->height());
}

// A file that needs a password to open gets its own message, distinct from those for an invalid or
// a missing file.
TEST(ViewerWindow, LockedPdfSaysItIsPasswordProtected) {
  RAV_REQUIRE_CORPUS();
  app::ViewerWindow window;
  window.openFile(QString::fromStdString(testsupport::corpusFile("gen-lo-form-userpw-r3.pdf")));
  EXPECT_EQ(window.message(), "Password Protected PDF");
}

}  // namespace
