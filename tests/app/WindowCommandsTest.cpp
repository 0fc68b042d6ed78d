// Commands between two real windows, the error alert, the Go to Page sheet, the password form, the find bar
// and the moved-file banner, driven as the user drives them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>

#include <filesystem>

#include "AppFixtures.h"
#include "support/QtTestChecks.h"
#include "support/Unprivileged.h"
#include "app/CommandNames.h"
#include "app/ControlBar.h"
#include "app/FindBar.h"
#include "app/GoToPageSheet.h"
#include "app/MovedFileBanner.h"
#include "app/PasswordSheet.h"
#include "document/DocumentController.h"
#include "document/MovedFileNotice.h"
#include "document/PDFFileDocument.h"
#include "platform/core/Bytes.h"
#include "platform/pdf/Document.h"

namespace {

using apptest::Application;

// Two windows of two documents, `b` in front, both known to their platform windows.
struct TwoWindows {
  // Members are destroyed in reverse order, so the application goes first and the folder object
  // outlives the windows that read from it.
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* a = nullptr;
  app::DocumentWindow* b = nullptr;
  // A constructor cannot end a test, so when a file does not open it returns early and leaves a
  // null pointer. Each test therefore asserts the windows it uses before touching them.
  TwoWindows(int pagesA = 3, int pagesB = 12) {
    a = apptest::openWindow(application, apptest::writeFile(dir, "Ala.pdf", apptest::pagesPdf(pagesA)));
    b = apptest::openWindow(application, apptest::writeFile(dir, "Błażej.pdf", apptest::pagesPdf(pagesB)));
    if (!a || !b) return;
    // A window that has no host window yet ignores commands posted without an object, so tests
    // that post such commands need this wait first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->hostWindow() && b->hostWindow(); }));
    apptest::activate(b);
  }
};

// The explicit QObject* makes the variant hold the base pointer type rather than a pointer to the
// document's own class.
QVariant objectOf(app::DocumentWindow* window) { return QVariant::fromValue<QObject*>(window->document()); }

TEST(WindowCommands, ReachTheirDocumentsWindowOrTheKeyWindowOnly) {
  TwoWindows w;
  ASSERT_TRUE(w.a && w.b);
  ui::CommandBus& bus = w.application.context.bus();
  // Only where the commands go counts here: the print dialog answers Cancel at once instead of taking focus.
  w.application.context.printService().setDialogStep(
      [](QPrinter&, int, QWidget*, const std::function<void(bool)>& answer) { answer(false); });
  // The spies are never cleared, so the counts below are running totals: after the shortcut, the
  // post naming B and the post without an object they stand at 2 for A and 1 for B.
  QSignalSpy printsA(w.a, &app::DocumentWindow::printRequested);
  QSignalSpy printsB(w.b, &app::DocumentWindow::printRequested);
  QSignalSpy extractsA(w.a, &app::DocumentWindow::extractPagesRequested);
  QSignalSpy extractsB(w.b, &app::DocumentWindow::extractPagesRequested);

  apptest::activate(w.a);
  QTest::keySequence(w.a, QKeySequence("Ctrl+P"));
  EXPECT_EQ(printsA.count(), 1);
  EXPECT_EQ(printsB.count(), 0);
  // A document names its window, whichever is key.
  bus.post(app::command::print, objectOf(w.b));
  EXPECT_EQ(printsB.count(), 1);
  // No object: the key window only.
  bus.post(app::command::print);
  EXPECT_EQ(printsA.count(), 2);
  EXPECT_EQ(printsB.count(), 1);

  // Extraction comes from a window's own thumbnails: never without its document.
  bus.post(app::command::extractPages);
  // Counts cannot be negative, so a sum of zero means that neither window was asked.
  EXPECT_EQ(extractsA.count() + extractsB.count(), 0);
  bus.post(app::command::extractPages, objectOf(w.b));
  EXPECT_EQ(extractsA.count(), 0);
  EXPECT_EQ(extractsB.count(), 1);

  // Tools by raw value, for the key window.
  bus.post(app::command::selectTool, QStringLiteral("draw"));
  EXPECT_EQ(w.a->tool(), editor::EditorTool::draw);
  EXPECT_EQ(w.b->tool(), editor::EditorTool::select);
  // The tool is already draw here, not the select that B still has, so a value that fell back to
  // select would show up as a change. Wrong case, an unknown word and an empty text all leave the
  // tool alone.
  for (const char* raw : {"Draw", "pencil", ""}) {
    bus.post(app::command::selectTool, QString::fromLatin1(raw));
    EXPECT_EQ(w.a->tool(), editor::EditorTool::draw) << raw;
  }
  bus.post(app::command::selectTool, objectOf(w.a));  // a document is no tool
  EXPECT_EQ(w.a->tool(), editor::EditorTool::draw);

  // With a sheet open, the sheet is the active window: commands without an object act nowhere.
  bus.post(app::command::goToPage);
  ASSERT_NE(w.a->goToPageSheet(), nullptr);
  // Activation arrives through the event loop. Posting before the sheet is active could still find
  // A as the key window and print there.
  QTRY_VERIFY(QApplication::activeWindow() == w.a->goToPageSheet());
  bus.post(app::command::print);
  bus.post(app::command::find);
  // Still 2 from A and 1 from B: the print posted under the sheet added nothing.
  EXPECT_EQ(printsA.count() + printsB.count(), 3);
  EXPECT_FALSE(w.a->showFind() || w.b->showFind());
  w.a->goToPageSheet()->reject();
}

TEST(WindowCommands, AWindowNotYetKnownToItsPlatformWindowIgnoresCommandsWithoutObject) {
  Application application;
  // Declared before the window, which keeps a pointer to it, so that the window is destroyed
  // first.
  document::PDFFileDocument document;
  app::DocumentWindow window(&document, application.context.controller(), application.context.bus());
  QSignalSpy prints(&window, &app::DocumentWindow::printRequested);
  ASSERT_EQ(window.hostWindow(), nullptr);
  // Being active is not enough. This rules out that the command is ignored merely because another
  // window is in front; what is lacking is the host window. A post that names the document needs
  // neither and still arrives.
  QApplication::setActiveWindow(&window);
  application.context.bus().post(app::command::print);
  EXPECT_EQ(prints.count(), 0);
  application.context.bus().post(app::command::print, QVariant::fromValue<QObject*>(&document));
  EXPECT_EQ(prints.count(), 1);
}

// The shortcut opens and does not toggle: a second Ctrl+F leaves the bar open, and the button in
// the control bar is what closes it. Window A is checked as well, since the shortcut belongs to
// the window that got the keys.
TEST(WindowCommands, FindOpensTheBarAndTheButtonClosesIt) {
  TwoWindows w;
  ASSERT_TRUE(w.b);
  QTest::keySequence(w.b, QKeySequence("Ctrl+F"));
  EXPECT_TRUE(w.b->showFind());
  // isVisibleTo asks whether the bar would show if its window did, so the answer does not depend
  // on the window being on screen.
  EXPECT_TRUE(w.b->findBar()->isVisibleTo(w.b));
  QTest::keySequence(w.b, QKeySequence("Ctrl+F"));
  EXPECT_TRUE(w.b->showFind());
  EXPECT_FALSE(w.a->showFind());
  w.b->controlBar()->findButton()->click();
  EXPECT_FALSE(w.b->showFind());
  EXPECT_FALSE(w.b->findBar()->isVisibleTo(w.b));
}

TEST(WindowCommands, GoToPageStartsAtTheCurrentPageAndConfirmsOnce) {
  TwoWindows w;
  ASSERT_TRUE(w.b);
  // Page indexes count from 0 and the sheet's field from 1, so index 4 has to appear as "5".
  w.b->document()->goToPage(4, true);
  QTest::keySequence(w.b, QKeySequence("Ctrl+G"));
  app::GoToPageSheet* sheet = w.b->goToPageSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->field()->text(), "5");
  QTRY_COMPARE(sheet->field()->selectedText(), "5");  // typing replaces it
  // The hint names the count while the text is no page, and goes with an empty text.
  QTest::keyClicks(sheet->field(), "21");
  EXPECT_TRUE(sheet->hint()->isVisibleTo(sheet));
  EXPECT_EQ(sheet->hint()->text(), "Enter a page from 1 to 12.");
  EXPECT_FALSE(sheet->goButton()->isEnabled());
  // An empty text hides the hint but keeps the button disabled, so the two do not simply follow
  // each other.
  sheet->field()->clear();
  EXPECT_FALSE(sheet->hint()->isVisibleTo(sheet));
  EXPECT_FALSE(sheet->goButton()->isEnabled());
  // Spaces around the number are accepted: " 9 " is page 9, index 8.
  QTest::keyClicks(sheet->field(), " 9 ");
  EXPECT_TRUE(sheet->goButton()->isEnabled());
  // Created only now, so that the earlier jump to index 4 is not counted.
  QSignalSpy pages(w.b->document(), &document::PDFFileDocument::currentPageIndexChanged);
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  // The sheet object still exists after the first Return, because the window lets go of it later.
  // A second key press can reach it and must not cause another page change.
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  EXPECT_EQ(w.b->document()->currentPageIndex(), 8);
  EXPECT_EQ(pages.count(), 1);
  // The window's pointer is cleared on a later turn of the event loop, hence the retry. Ctrl+G is
  // sent again only after that, so that the next lookup finds a new sheet.
  QTRY_VERIFY(w.b->goToPageSheet() == nullptr);

  // Escape goes without a page.
  apptest::activate(w.b);
  QTest::keySequence(w.b, QKeySequence("Ctrl+G"));
  sheet = w.b->goToPageSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->field()->text(), "9");
  QTest::keyClicks(sheet->field(), "2");
  QTest::keyClick(sheet->field(), Qt::Key_Escape);
  QTRY_VERIFY(w.b->goToPageSheet() == nullptr);
  EXPECT_EQ(w.b->document()->currentPageIndex(), 8);
}

TEST(WindowCommands, GoToPageStartsAtTheCountWhenTheCurrentPageIsGone) {
  TwoWindows w;
  ASSERT_TRUE(w.b);
  w.b->document()->goToPage(11, true);
  // Removing index 0 each time works because the remaining pages move down. Four removals leave 8
  // of the 12 pages, so the highest valid index is 7.
  for (int i = 0; i < 4; ++i) w.b->document()->pdf()->removePage(0);
  ASSERT_EQ(w.b->document()->pdf()->pageCount(), 8);
  w.b->document()->goToPage(11, false);  // stays recorded above the count
  QTest::keySequence(w.b, QKeySequence("Ctrl+G"));
  ASSERT_NE(w.b->goToPageSheet(), nullptr);
  ASSERT_GT(w.b->document()->currentPageIndex(), 7);
  // The recorded index 11 would read "12", a page that no longer exists, so the field starts at
  // the count instead.
  EXPECT_EQ(w.b->goToPageSheet()->field()->text(), "8");
}

TEST(WindowCommands, GoToPageOpensNothingOnALockedOrPagelessDocument) {
  testsupport::TempDir dir;
  // An empty result means the file could not be encrypted here, and the test is skipped rather
  // than failed.
  const std::string locked = apptest::encrypted(apptest::pagesPdf(2), "tajne", "owner");
  if (locked.empty()) GTEST_SKIP() << "qpdf missing";
  Application application;
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, "Zamek.pdf", locked));
  ASSERT_NE(window, nullptr);
  apptest::activate(window);
  // Without this wait the command would be ignored for want of a host window, and the check below
  // would pass without testing the lock.
  QTRY_VERIFY(window->hostWindow());
  application.context.bus().post(app::command::goToPage);
  EXPECT_EQ(window->goToPageSheet(), nullptr);
  ASSERT_TRUE(window->document()->unlock("tajne"));
  while (window->document()->pdf()->pageCount() > 0) window->document()->pdf()->removePage(0);
  // The document is unlocked now, so the lack of pages is the one remaining reason for no sheet.
  application.context.bus().post(app::command::goToPage);
  EXPECT_EQ(window->goToPageSheet(), nullptr);
}

TEST(WindowCommands, OneAlertPerWindowItsTextReplacedDismissingEmptiesIt) {
  TwoWindows w;
  ASSERT_TRUE(w.b);
  w.b->showError("Pierwszy błąd");
  QMessageBox* alert = w.b->errorAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->windowTitle(), "RAV Avidir");
  EXPECT_TRUE(alert->isVisible());
  w.b->showError("Δεύτερο σφάλμα");
  // The same pointer shows that the second message went into the open box. The count of child
  // boxes below rules out a second one beside it.
  EXPECT_EQ(w.b->errorAlert(), alert);
  EXPECT_EQ(alert->text(), "Δεύτερο σφάλμα");
  EXPECT_EQ(w.b->findChildren<QMessageBox*>().size(), 1u);
  EXPECT_FALSE(w.a->errorMessage());
  alert->button(QMessageBox::Ok)->click();
  EXPECT_FALSE(w.b->errorMessage());
}

TEST(WindowCommands, AFailedSaveShowsInThatWindowsAlertOnly) {
  documenttest::TestFolder folder;
  // A privileged user can write despite the permission bits, and then the save below would not
  // fail. When the helper returns true, this process has nothing left to check.
  if (documenttest::ranUnprivilegedElsewhere(folder.path)) return;
  namespace fs = std::filesystem;
  const fs::path root(folder.path);
  testsupport::writeBytes((root / "Ala.pdf").string(), core::bytesOf(apptest::pagesPdf(2)));
  testsupport::writeBytes((root / "Óla.pdf").string(), core::bytesOf(apptest::pagesPdf(2)));
  Application application;
  // A opens last, so that it is in front also where activating a window takes the desktop's time.
  app::DocumentWindow* b = apptest::openWindow(application, QString::fromStdString((root / "Óla.pdf").string()));
  app::DocumentWindow* a = apptest::openWindow(application, QString::fromStdString((root / "Ala.pdf").string()));
  ASSERT_TRUE(a && b);
  // Save As into a folder the user may not write.
  const fs::path readOnly = root / "tylko do odczytu";
  fs::create_directory(readOnly);
  // Read and execute let the owner list and enter the folder, but without the write bit no file
  // can be created in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  apptest::activate(a);
  QTRY_VERIFY(QApplication::activeWindow() == a);
  // This answers the question for a path that Save As asks, so no dialog has to be operated.
  application.prompts.savePaths = {QString::fromStdString((readOnly / "Kopia.pdf").string())};
  bool done = false;
  // The callback ignores its result and only marks the end. The outcome is judged by where the
  // error turns up: in A's alert, not in B's and not among the application's prompts.
  application.context.controller().saveAs(a->document(), [&](bool) { done = true; });
  QTRY_VERIFY(done);
  EXPECT_TRUE(a->errorMessage().has_value());
  EXPECT_FALSE(b->errorMessage().has_value());
  EXPECT_TRUE(application.prompts.errors.isEmpty());
  // Write permission comes back so that the folder can be emptied and removed afterwards.
  fs::permissions(readOnly, fs::perms::owner_all);
}

TEST(MovedFileBanner, ShowsWhileTheFileIsAwayAndKeepsItsName) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  const QString path = apptest::writeFile(dir, "Umowa źródłowa.pdf", apptest::pagesPdf(2));
  Application application;
  app::DocumentWindow* window = apptest::openWindow(application, path);
  ASSERT_NE(window, nullptr);
  QTRY_VERIFY(window->hostWindow());
  fs::create_directory(dir.file("gdzie indziej"));
  // A rename within one folder tree moves the same file instead of making a copy, so the window
  // can follow it to its new place.
  fs::rename(dir.file("Umowa źródłowa.pdf"), dir.file("gdzie indziej/Umowa źródłowa.pdf"));
  QTRY_VERIFY_WITH_TIMEOUT(window->movedFileNotice().has_value(), 10000);
  EXPECT_EQ(*window->movedFileNotice(), document::movedFileMessage("Umowa źródłowa.pdf"));
  EXPECT_TRUE(window->movedFileBanner()->isVisibleTo(window));
  EXPECT_EQ(window->movedFileBanner()->notice(), document::movedFileMessage("Umowa źródłowa.pdf"));
  // The "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it unreplaced, so
  // it belongs to the expected text.
  EXPECT_EQ(window->windowTitle(), "Umowa źródłowa.pdf[*]");
  EXPECT_TRUE(window->isWindowModified());
  // Back where it was: the banner goes.
  fs::rename(dir.file("gdzie indziej/Umowa źródłowa.pdf"), dir.file("Umowa źródłowa.pdf"));
  QTRY_VERIFY_WITH_TIMEOUT(!window->movedFileNotice().has_value(), 10000);
  EXPECT_FALSE(window->movedFileBanner()->isVisibleTo(window));
  // Away again, dismissed by the user: no banner, the name stays.
  fs::rename(dir.file("Umowa źródłowa.pdf"), dir.file("gdzie indziej/Umowa źródłowa.pdf"));
  QTRY_VERIFY_WITH_TIMEOUT(window->movedFileNotice().has_value(), 10000);
  window->movedFileBanner()->dismissButton()->click();
  // Dismissing empties the notice although the file is still away, so the banner's state depends
  // on the notice and not on the file alone.
  EXPECT_FALSE(window->movedFileNotice().has_value());
  EXPECT_FALSE(window->movedFileBanner()->isVisibleTo(window));
  EXPECT_EQ(window->windowTitle(), "Umowa źródłowa.pdf[*]");
}

// The password form over a locked window, with each file that locks.
void unlockThroughTheForm(app::DocumentWindow* window, const QString& wrong, const QString& right) {
  // The steps build on each other: first the empty password, then the wrong one by the button,
  // then the right one by Return, so both ways of confirming are used. An ASSERT here leaves this
  // helper alone, which is why callers make it their last statement.
  app::PasswordSheet* form = window->passwordSheet();
  ASSERT_TRUE(window->passwordCover()->isVisibleTo(window));
  EXPECT_FALSE(window->controlBar()->isEnabled());
  EXPECT_FALSE(form->unlockButton()->isEnabled());  // empty
  // Return tries the empty password too.
  QTest::keyClick(form->field(), Qt::Key_Return);
  EXPECT_TRUE(form->failure()->isVisibleTo(form));
  QTest::keyClicks(form->field(), wrong);
  EXPECT_TRUE(form->unlockButton()->isEnabled());
  form->unlockButton()->click();
  EXPECT_TRUE(form->failure()->isVisibleTo(form));
  EXPECT_EQ(form->failure()->text(), "That password did not unlock the file.");
  // The wrong text stays so that it can be corrected. The right password is therefore set with
  // setText, since typed keys could be added to it.
  EXPECT_EQ(form->field()->text(), wrong);
  EXPECT_TRUE(window->passwordCover()->isVisibleTo(window));
  form->field()->setText(right);
  QSignalSpy state(window, &app::DocumentWindow::viewStateChanged);
  QTest::keyClick(form->field(), Qt::Key_Return);
  QTRY_VERIFY(!window->passwordCover()->isVisibleTo(window));
  EXPECT_TRUE(form->field()->text().isEmpty());
  EXPECT_FALSE(form->failure()->isVisibleTo(form));
  EXPECT_TRUE(window->controlBar()->isEnabled());
  EXPECT_TRUE(window->inspector()->isEnabled());
  // The cover can go before the canvas has its pages, so the count is awaited.
  QTRY_VERIFY(window->canvas()->pageCount() > 0);
  EXPECT_FALSE(window->document()->isEdited());
  // The letters typed into the form must not have picked a tool or opened the find bar behind it.
  EXPECT_EQ(window->tool(), editor::EditorTool::select);
  EXPECT_FALSE(window->showFind());
}

TEST(PasswordForm, WrongKeepsTheTextRightUncovers) {
  testsupport::TempDir dir;
  const std::string locked = apptest::encrypted(apptest::pagesPdf(2), "hasło-żółw", "owner");
  if (locked.empty()) GTEST_SKIP() << "qpdf missing";
  Application application;
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, "Tajne.pdf", locked));
  ASSERT_NE(window, nullptr);
  // The wrong password is plain ASCII and the right one is not, so this also covers a password
  // with letters outside ASCII.
  unlockThroughTheForm(window, "haslo", QString::fromUtf8("hasło-żółw"));
}

TEST(PasswordForm, UnlocksTheCorpusFormFile) {
  const std::string path = std::string(RAVAVIDIR_CORPUS_DIR) + "/files/gen-lo-form-userpw-r3.pdf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus absent";
  Application application;
  app::DocumentWindow* window = apptest::openWindow(application, QString::fromStdString(path));
  ASSERT_NE(window, nullptr);
  // The two differ in the case of one letter, so the test also shows that case counts.
  unlockThroughTheForm(window, "User", "user");
}

}  // namespace
