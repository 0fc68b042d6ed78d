// The "Pages" menu: turning, deleting, inserting images and merging PDFs, each chosen by mouse as the user
// does, with what the document and the window show afterwards.

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <set>

#include "PagesTestSupport.h"
#include "support/QtTestChecks.h"
#include "app/ControlBar.h"
#include "app/PageCommands.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace {

using apptest::PagesWindow;

// Lists every page's rotation in page order, so comparing the whole vector also catches a page
// that turned without being selected, and a changed page count.
std::vector<int> rotations(const document::PDFFileDocument& document) {
  std::vector<int> turns;
  for (int index = 0; index < document.pdf()->pageCount(); ++index) turns.push_back(document.pdf()->page(index)->rotation());
  return turns;
}

TEST(PagesMenu, ListsItsEntriesInOrderWithTheDeleteIcon) {
  PagesWindow w(apptest::pagesPdf(1));
  ASSERT_NE(w.window, nullptr);
  QToolButton* button = w.window->controlBar()->pagesButton();
  EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
  QStringList titles;
  // A separator becomes "-", so its place in the menu is compared along with the titles.
  for (QAction* action : button->menu()->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(titles, QStringList({"Rotate Left", "Rotate Right", "Delete Selected Pages", "-", "Insert Image Page…",
                                 "Merge PDF…", "Extract Selected Pages…"}));
  EXPECT_FALSE(button->menu()->actions().at(2)->icon().isNull());
}

TEST(PagesMenu, RotationTurnsOnlyTheSelectedPagesWithinAFullTurn) {
  struct Case {
    const char* entry;
    std::set<int> selection;
    std::vector<int> before;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"Rotate Left", {0}, {0, 0, 0}, {270, 0, 0}},
      {"Rotate Right", {0}, {270, 0, 0}, {0, 0, 0}},
      {"Rotate Right", {2, 0}, {0, 90, 180}, {90, 90, 270}},
      {"Rotate Left", {1, 9}, {0, 0, 0}, {0, 270, 0}},  // an index past the end is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    PagesWindow w(apptest::pagesPdf(3));
    ASSERT_NE(w.window, nullptr);
    // Starting rotations go straight onto the pages, not through a command, and the check before
    // the menu choice confirms that this leaves the window unmodified; the flag seen at the end
    // therefore comes from the menu choice.
    for (int index = 0; index < 3; ++index) w.document().pdf()->page(index)->setRotation(c.before[index]);
    w.document().setSelectedPageIndices(c.selection);
    ASSERT_FALSE(w.window->isWindowModified());
    apptest::chooseFromPagesMenu(w.window, c.entry);
    // Turns wrap within 0 to 270: left from 0 gives 270 and right from 270 gives 0. With pages 0
    // and 2 selected, {0, 90, 180} becomes {90, 90, 270}, the middle page keeping its 90.
    EXPECT_EQ(rotations(w.document()), c.after);
    QTRY_VERIFY(w.window->isWindowModified());
  }
}

TEST(PagesMenu, DeletionKeepsTheLastPageAndResetsCurrentPageAndSelection) {
  struct Case {
    const char* what;
    std::set<int> selection;
    int current;
    int pagesLeft;
    std::string firstText;
  };
  const Case cases[] = {
      {"every page", {0, 1, 2}, 2, 1, "Page 1"},
      {"a page past the end", {5}, 2, 3, "Page 1"},
      {"the first page", {0}, 2, 2, "Page 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagesWindow w(apptest::pagesPdf(3));
    ASSERT_NE(w.window, nullptr);
    w.document().setCurrentPageIndex(c.current);
    w.document().setSelectedPageIndices(c.selection);
    apptest::chooseFromPagesMenu(w.window, "Delete Selected Pages");
    EXPECT_EQ(w.document().pdf()->pageCount(), c.pagesLeft);
    // The current page stays where it was unless that index is gone, then falls back to the last
    // page: 2 with one page left gives 0, with two left 1, with three left 2. The selection
    // shrinks to that one page, even when it named only a page past the end.
    const int current = std::min(c.current, c.pagesLeft - 1);
    EXPECT_EQ(w.document().currentPageIndex(), current);
    EXPECT_EQ(w.document().selectedPageIndices(), std::set<int>{current});
    // Reported also when nothing went.
    QTRY_VERIFY(w.window->isWindowModified());
    const QString saved = w.path("saved.pdf");
    w.application.prompts.savePaths.push_back(saved);
    bool done = false;
    // done takes the save's result, so a failed save leaves it false and the wait below runs out.
    w.application.context.controller().saveAs(&w.document(), [&](bool ok) { done = ok; });
    QTRY_VERIFY(done);
    // Only the start of the text is searched, 46 characters for the six of "Page 1", so the match
    // must stand near the top of the file rather than somewhere later. An unreadable file gives
    // empty text and fails as well.
    EXPECT_EQ(apptest::pdfText(saved).substr(0, c.firstText.size() + 40).find(c.firstText) != std::string::npos, true);
  }
}

TEST(PagesMenu, AnImageBecomesThePageAfterTheCurrentOne) {
  testsupport::TempDir images;
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  // MuPDF reads PNG itself; XPM only Qt reads, and it reaches the document as PNG.
  const QString png = QString::fromStdString(images.file("Zdjęcie.png"));
  const QString xpm = QString::fromStdString(images.file("ikona.xpm"));
  ASSERT_TRUE(picture.save(png) && picture.save(xpm));
  const QString text = apptest::writeFile(images, "notatka.png.txt", "not an image");
  struct Case {
    const char* what;
    QString path;
    int current;
    int insertedAt;  // -1: nothing inserted
  };
  const Case cases[] = {
      {"png on page 0", png, 0, 1},
      {"png past the end", png, 7, 3},
      {"xpm on page 1", xpm, 1, 2},
      {"a text file", text, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagesWindow w(apptest::pagesPdf(3));
    ASSERT_NE(w.window, nullptr);
    w.document().setCurrentPageIndex(c.current);
    // The picker's answer has to be queued before the menu choice, which asks for it.
    w.application.files.answers.push_back({c.path});
    apptest::chooseFromPagesMenu(w.window, "Insert Image Page…");
    EXPECT_EQ(w.application.files.asked, 1);
    if (c.insertedAt < 0) {
      EXPECT_EQ(w.document().pdf()->pageCount(), 3);
      // The modified flag can arrive through the event loop, as the polling in the other cases
      // allows for; checking at once could miss a late one, so events run for 20 ms first.
      QTest::qWait(20);
      EXPECT_FALSE(w.window->isWindowModified());
      continue;
    }
    // Stops here on a wrong count, since the lookup below at index 3 needs a fourth page.
    ASSERT_EQ(w.document().pdf()->pageCount(), 4);
    const gfx::Rect box = w.document().pdf()->page(c.insertedAt)->bounds(pdf::Box::media);
    EXPECT_EQ(box.width, 200);  // one point per pixel
    EXPECT_EQ(box.height, 100);
    QTRY_VERIFY(w.window->isWindowModified());
  }
}

TEST(PagesMenu, MergingAppendsEveryPageOrSaysWhyNot) {
  testsupport::TempDir files;
  const QString good = apptest::writeFile(files, "Załącznik.pdf", apptest::pagesPdf(2));
  const QString text = apptest::writeFile(files, "lista.pdf", "just some text, not a PDF");
  const std::string locked = apptest::encrypted(apptest::pagesPdf(2), "hasło", "owner");
  struct Case {
    const char* what;
    QString path;
    int pages;
    QString message;
  };
  // A vector, not an array, because the locked case joins only when encrypted() returned bytes.
  std::vector<Case> cases = {
      {"a PDF", good, 5, {}},
      {"a text file", text, 3, "That PDF could not be merged."},
      {"a missing file", files.path().c_str() + QStringLiteral("/gone.pdf"), 3, "That PDF could not be merged."},
  };
  if (!locked.empty())
    cases.push_back({"a locked PDF", apptest::writeFile(files, "Tajne.pdf", locked), 3, "This PDF is password protected."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagesWindow w(apptest::pagesPdf(3));
    ASSERT_NE(w.window, nullptr);
    w.application.files.answers.push_back({c.path});
    apptest::chooseFromPagesMenu(w.window, "Merge PDF…");
    EXPECT_EQ(w.document().pdf()->pageCount(), c.pages);
    EXPECT_EQ(w.window->errorMessage().value_or(QString()), c.message);
    if (c.message.isEmpty()) {
      QTRY_VERIFY(w.window->isWindowModified());
    }
  }
}

TEST(PagesMenu, ACancelledPickerChangesNothing) {
  PagesWindow w(apptest::pagesPdf(3));
  ASSERT_NE(w.window, nullptr);
  for (const char* entry : {"Insert Image Page…", "Merge PDF…"}) {
    // No answer is queued for the picker, which is how this test cancels it.
    apptest::chooseFromPagesMenu(w.window, entry);
    EXPECT_EQ(w.document().pdf()->pageCount(), 3);
  }
  // Shows that both entries reached the picker; without it, three unchanged pages could also mean
  // the entries did nothing.
  EXPECT_EQ(w.application.files.asked, 2);
  QTest::qWait(20);
  EXPECT_FALSE(w.window->isWindowModified());
  EXPECT_FALSE(w.window->errorMessage());
}

TEST(PagesMenu, WithoutTheAssemblyPermissionNothingChangesAndTheMenuIsOff) {
  const std::string restricted = apptest::encrypted(apptest::pagesPdf(3), "", "owner", {"--assemble=n"});
  if (restricted.empty()) GTEST_SKIP() << "qpdf missing";
  PagesWindow w(restricted);
  ASSERT_NE(w.window, nullptr);
  EXPECT_FALSE(w.window->controlBar()->pagesButton()->isEnabled());
  w.document().setSelectedPageIndices({0, 1});
  // Called directly because the disabled button cannot open the menu: the commands have to refuse
  // on their own, with two pages selected for them to act on.
  app::PageCommands::rotateSelectedPages(w.document(), 90);
  app::PageCommands::deleteSelectedPages(w.document());
  app::PageCommands::mergePDF(w.document(), "/nonexistent.pdf");  // not even opened
  // Three entries in the vector also show that nothing was deleted or appended.
  EXPECT_EQ(rotations(w.document()), (std::vector<int>{0, 0, 0}));
  QTest::qWait(20);
  EXPECT_FALSE(w.window->isWindowModified());
}

}  // namespace
