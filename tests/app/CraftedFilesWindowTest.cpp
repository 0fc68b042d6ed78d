// The window opens each crafted file and shows its reachable pages, or says why it cannot, and the program
// goes on to the next file.

#include <gtest/gtest.h>

#include <QTest>

#include "app/ViewerWindow.h"
#include "editor/EditorPDFView.h"
#include "platform/ui/PageView.h"
#include "support/CraftedFiles.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace {

TEST(ViewerWindow, ShowsThePagesACraftedFileReachesAndGoesOn) {
  testsupport::TempDir dir;
  app::ViewerWindow window;
  window.resize(600, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ui::PageView* view = window.pageView();
  for (const auto& crafted : testsupport::craftedFiles()) {
    SCOPED_TRACE(crafted.name);
    const std::string path = dir.file(crafted.name + ".pdf");
    testsupport::writeBytes(path, crafted.bytes);
    window.openFile(QString::fromStdString(path));
    EXPECT_TRUE(window.message().isEmpty()) << window.message().toStdString();
    ASSERT_EQ(view->pageCount(), crafted.reachablePages);
    for (int i = 0; i < view->pageCount(); ++i) {
      view->goToPage(i);
      EXPECT_EQ(view->currentPageIndex(), i);
      EXPECT_FALSE(window.grab().isNull());  // painted
    }
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_PageDown);  // past the last page
    EXPECT_EQ(view->currentPageIndex(), crafted.reachablePages - 1);
  }
  // A tree that leads nowhere at all is not a PDF to show; the window says so and opens the next file.
  const std::string noTree = dir.file("no-tree.pdf");
  testsupport::writeBytes(noTree, core::bytesOf(testsupport::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "42"})));
  window.openFile(QString::fromStdString(noTree));
  EXPECT_EQ(window.message(), "This file is not a valid PDF.");
  const std::string fine = dir.file("fine.pdf");
  testsupport::writeBytes(fine, testsupport::craftedFiles().front().bytes);
  window.openFile(QString::fromStdString(fine));
  EXPECT_TRUE(window.message().isEmpty());
  EXPECT_EQ(view->pageCount(), 1);
}

}  // namespace
