// Page commands from the thumbnail list in a document window's column: each marks the window's title edited, and
// the file saved with Save As has the new page order and the turned page's /Rotate, as qpdf reads it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "AppFixtures.h"
#include "ThumbnailListFixture.h"
#include "app/ThumbnailListModel.h"
#include "app/ThumbnailPageActions.h"
#include "app/ThumbnailSidebarPane.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"

namespace {

// Each page's text and /Rotate as qpdf and our reader see the saved file.
struct SavedPage {
  // Text as our own reader extracts it, while the rotation below comes from qpdf's JSON, so a row
  // mixes the findings of two independent readers.
  std::string text;
  int rotate = 0;
  // Lets EXPECT_EQ compare whole vectors of pages, order included. The PrintTo below is what
  // googletest picks up to print a row when they differ.
  friend bool operator==(const SavedPage&, const SavedPage&) = default;
  friend void PrintTo(const SavedPage& page, std::ostream* out) { *out << page.text << " /Rotate " << page.rotate; }
};

// Walks qpdf's page list, which is in page order and names each page object by reference, looks up
// that object's dictionary for /Rotate, and takes the text of the same index from our reader. Both
// must therefore agree on the number of pages. A page without its own /Rotate entry reads as 0,
// since toInt() gives 0 for a missing value.
std::vector<SavedPage> savedPages(const std::string& path) {
  const auto result = testsupport::run({"qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path});
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  // The object table is the second element of qpdf's array; its keys are the references with
  // "obj:" in front.
  const QJsonObject objects = root.value("qpdf").toArray().at(1).toObject();
  const auto bytes = testsupport::readBytes(path);
  const auto reread = pdf::Document::open(core::ByteView(bytes.data(), bytes.size()));
  std::vector<SavedPage> pages;
  const QJsonArray listed = root.value("pages").toArray();
  for (qsizetype i = 0; i < listed.size(); ++i) {
    const QString reference = listed.at(i).toObject().value("object").toString();
    const QJsonObject page = objects.value("obj:" + reference).toObject().value("value").toObject();
    const auto text = reread->page(static_cast<int>(i))->text();
    pages.push_back({text->text(0, static_cast<int>(text->codes().size())), page.value("/Rotate").toInt()});
  }
  return pages;
}

// Follows pages 1 2 3 4: the second is turned to 90, the fourth is dropped in front, giving 4 1 2
// 3, and the second row is deleted, leaving 4 2 3.
TEST(ThumbnailSave, TheSavedCopyHasTheNewOrderAndRotation) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  apptest::RegisteredPageImageCaches caches;
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window =
      apptest::openWindow(application, apptest::writeFile(dir, "Strony – Σελίδες.pdf", apptest::pagesPdf(4)));
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The column's strip is the list.
  auto* list = qobject_cast<app::ThumbnailPageList*>(window->thumbnailColumn()->strip());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->pageModel()->document(), window->document());
  QTest::qWait(20);

  // Runs the event loop briefly first, so a title update that arrives late is seen. The "[*]" is
  // the mark Qt needs in a title to show the modified state.
  const auto editedTitle = [&] {
    QTest::qWait(20);
    return window->isWindowModified() && window->windowTitle().contains("[*]");
  };
  ASSERT_FALSE(editedTitle());
  std::unique_ptr<QMenu> menu(list->makeContextMenu(1));
  menu->actions().at(1)->trigger();  // "Rotate Right" on page 2
  EXPECT_TRUE(editedTitle()) << "after turning";
  // Cleared after each command, so the next one has to set the mark itself.
  window->document()->clearEdited();
  ASSERT_FALSE(editedTitle());

  // The events below carry only a pointer to this data, so it has to outlive both of them.
  std::unique_ptr<QMimeData> dragged(list->model()->mimeData({list->model()->index(3, 0)}));
  const QRect first = list->visualRect(list->model()->index(0, 0));
  // The point lies 5 pixels below the first row's top edge, where a drop puts the page before that
  // row.
  QDragEnterEvent enter(first.topLeft() + QPoint(10, 5), Qt::MoveAction, dragged.get(), Qt::LeftButton, {});
  QApplication::sendEvent(list->viewport(), &enter);
  QDropEvent drop(first.topLeft() + QPoint(10, 5), Qt::MoveAction, dragged.get(), Qt::LeftButton, {});
  QApplication::sendEvent(list->viewport(), &drop);
  EXPECT_TRUE(editedTitle()) << "after moving";
  window->document()->clearEdited();

  // The menu is built again because the rows have moved since the first one was made.
  menu.reset(list->makeContextMenu(1));
  menu->actions().at(4)->trigger();  // "Delete Page" on the second row, now page 1
  EXPECT_TRUE(editedTitle()) << "after deleting";

  application.prompts.savePaths = {QString::fromStdString(dir.file("Kopia – Αντίγραφο.pdf"))};
  // Two flags, so that a save that never reports back and one that reports failure end in
  // different assertions.
  bool done = false, saved = false;
  application.context.controller().saveAs(window->document(), [&](bool ok) {
    done = true;
    saved = ok;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
  ASSERT_TRUE(saved) << application.prompts.errors.join("; ").toStdString();
  EXPECT_EQ(savedPages(dir.file("Kopia – Αντίγραφο.pdf")),
            (std::vector<SavedPage>{{"Page 4", 0}, {"Page 2", 90}, {"Page 3", 0}}));
}

}  // namespace
