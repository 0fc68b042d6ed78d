// The document system's questions as the user sees them: the PDF save dialog with the proposed name and
// the close question's three answers, each dialog modal to its window only and answered from the window's
// own event loop, never from one of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

#include "app/DocumentDialogs.h"

namespace {

using Answer = document::DocumentPrompts::CloseAnswer;

// The dialog the last question opened, already shown when the question returned.
template <class Dialog>
Dialog* openDialog() {
  // A dialog with a parent is still a top level window, so this finds those of a document window
  // and those of the application alike. Closed dialogs waiting to be deleted are passed over
  // because they are hidden.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  // The failure is recorded here, but the test goes on, so callers must check for null before
  // using the dialog.
  ADD_FAILURE() << "no dialog open";
  return nullptr;
}

void clickButton(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    // The text is compared whole, so the typographic apostrophe and the ellipsis in the labels
    // have to match exactly.
    if (button->text() == text) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text.toStdString();
  // Rejecting the box still closes the question, so a missing button does not leave a dialog up
  // for the next case to find.
  box->reject();
}

// Deletes the dialogs that closed, as the window's event loop would.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The window is declared before the dialogs that point to it, so it is created first and destroyed
// last.
class DocumentDialogs : public ::testing::Test {
 protected:
  // Closed dialogs are deleted here, while the window and the dialogs object still exist, and not
  // left over for the next test.
  void TearDown() override { settle(); }
  QWidget window;
  app::DocumentDialogs dialogs{&window};
};

TEST_F(DocumentDialogs, SaveDialogOffersPdfAndTheProposedName) {
  std::optional<QString> chosen;
  // The call returns while the dialog is still open. The path arrives later through the callback,
  // which the empty result below confirms.
  dialogs.askSavePath("/tmp/Untitled PDF.pdf", [&](const QString& path) { chosen = path; });
  QFileDialog* dialog = openDialog<QFileDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(chosen.has_value());
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  const QStringList filters = dialog->nameFilters();
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters[0].contains("*.pdf")) << filters[0].toStdString();
  // Taking the first entry by value gives an empty string when nothing is selected, so the check
  // fails instead of the program.
  EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/Untitled PDF.pdf"));
  dialog->reject();
  ASSERT_TRUE(chosen.has_value());
  // Cancelling does call back, with an empty path; a caller must treat empty as "do not save".
  EXPECT_TRUE(chosen->isEmpty());
}

TEST_F(DocumentDialogs, CloseQuestionHasSaveDontSaveAndCancel) {
  const std::pair<QString, Answer> cases[] = {
      {"Save", Answer::save}, {"Don’t Save", Answer::dontSave}, {"Cancel", Answer::cancel}};
  for (const auto& [button, expected] : cases) {
    SCOPED_TRACE(button.toStdString());
    std::optional<Answer> answer;
    dialogs.askToSaveChanges("Świadectwo.pdf", [&](Answer given) { answer = given; });
    QMessageBox* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    // The question may not run an event loop of its own. If it did, the call above would not
    // return before an answer existed.
    EXPECT_FALSE(answer.has_value()) << "answered before the user did";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowTitle(), "RAV Avidir");
    EXPECT_TRUE(box->text().contains("Świadectwo.pdf"));
    clickButton(box, button);
    // The answer is compared right after the click with no events processed, so it has to be given
    // during the click itself.
    EXPECT_EQ(answer, expected);
    settle();
  }
}

// Another program changed the file: Save As… is the default, writing over their version takes its own button.
TEST_F(DocumentDialogs, ChangedFileQuestionOffersSaveAsSaveOverAndCancel) {
  using Changed = document::DocumentPrompts::ChangedFileAnswer;
  const std::pair<QString, Changed> cases[] = {
      {"Save As…", Changed::saveAs}, {"Save Over It", Changed::saveOver}, {"Cancel", Changed::cancel}};
  for (const auto& [button, expected] : cases) {
    SCOPED_TRACE(button.toStdString());
    std::optional<Changed> answer;
    dialogs.askAboutChangedFile("Umowa.pdf", [&](Changed given) { answer = given; });
    QMessageBox* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->text().contains("Umowa.pdf"));
    // Pressing Return must lead to a new file, never to writing over the other program's version.
    EXPECT_EQ(box->defaultButton()->text(), "Save As…");
    clickButton(box, button);
    EXPECT_EQ(answer, expected);
    settle();
  }
}

TEST_F(DocumentDialogs, OverwriteAndRevertNeedTheirOwnButton) {
  struct Case {
    const char* name;
    std::function<void(document::DocumentPrompts::Answer<bool>)> ask;
    std::function<void(QMessageBox*)> act;
    bool expected;
  };
  // Both questions are wrapped to take just the callback, so one loop can run them although they
  // are given different names or paths.
  const auto overwrite = [&](auto answer) { dialogs.confirmOverwrite("/tmp/a.txt.pdf", answer); };
  const auto revert = [&](auto answer) { dialogs.confirmRevert("Form.pdf", answer); };
  // Each question is tried once with its own button and once without. Closing the box without
  // choosing a button has to mean no, just like Cancel.
  const Case cases[] = {
      {"replace", overwrite, [](QMessageBox* box) { clickButton(box, "Replace"); }, true},
      {"keep", overwrite, [](QMessageBox* box) { clickButton(box, "Cancel"); }, false},
      {"revert", revert, [](QMessageBox* box) { clickButton(box, "Revert"); }, true},
      {"closed", revert, [](QMessageBox* box) { box->reject(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<bool> answer;
    c.ask([&](bool given) { answer = given; });
    QMessageBox* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(answer.has_value());
    c.act(box);
    EXPECT_EQ(answer, c.expected);
    settle();
  }
}

TEST_F(DocumentDialogs, AWindowClosedUnderItsQuestionAnswersCancel) {
  // The owner is on the heap because it must die while its question is open. The dialogs object is
  // a local and outlives it.
  auto* owner = new QWidget;
  app::DocumentDialogs ownDialogs(owner);
  int answers = 0;
  std::optional<Answer> answer;
  ownDialogs.askToSaveChanges("Umowa.pdf", [&](Answer given) {
    ++answers;
    answer = given;
  });
  ASSERT_NE(openDialog<QMessageBox>(), nullptr);
  // Deleting the window takes its open message box along. The callback has to run during this, as
  // no events are processed before the checks.
  delete owner;
  // Exactly one answer is allowed: none would leave the closing document waiting, and a second
  // would answer a question already settled.
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(answer, Answer::cancel);
}

TEST_F(DocumentDialogs, AnErrorIsShownWithoutWaitingForTheUser) {
  dialogs.showError("Raport.pdf", "The PDF could not be written.");
  QMessageBox* box = openDialog<QMessageBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "The PDF could not be written.");
  EXPECT_EQ(box->informativeText(), "Raport.pdf");
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  // No callback is involved, so the box is simply closed here and deleted when the test is torn
  // down.
  box->accept();
}

// Files that failed to open before any window was there: the application's alerts, one after the other,
// and word once the user has dismissed the last.
TEST(DocumentDialogsWithoutAWindow, ErrorsAreTheApplicationsOneAtATime) {
  app::DocumentDialogs dialogs;
  int dismissed = 0;
  // Neither call waits, so the second error arrives while the first is still on screen and has to
  // queue behind it.
  dialogs.showError("Zepsuty.pdf", "This file is not a valid PDF.");
  dialogs.showError("Brak.pdf", "This file does not exist.");
  // This is asked before either alert is dismissed, so it has to wait for the queued one too and
  // not just the one showing.
  dialogs.whenAlertsDismissed([&] { ++dismissed; });
  for (const char* name : {"Zepsuty.pdf", "Brak.pdf"}) {
    SCOPED_TRACE(name);
    QMessageBox* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), name);
    // With no window to belong to, the alert blocks the whole application instead of a single
    // window.
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->parentWidget(), nullptr);
    int shown = 0;
    // A true condition adds one to the count, so this is the number of message boxes visible at
    // this moment.
    for (QWidget* widget : QApplication::topLevelWidgets()) shown += qobject_cast<QMessageBox*>(widget) && widget->isVisible();
    EXPECT_EQ(shown, 1) << "one alert at a time";
    QTest::keyClick(box, Qt::Key_Return);
    // The dismissed box is deleted first, then the pending events run. After that the next pass
    // expects the following alert to be up.
    settle();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(dismissed, 1);
  // Nothing up: word comes on the next turn.
  dialogs.whenAlertsDismissed([&] { ++dismissed; });
  EXPECT_EQ(dismissed, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(dismissed, 2);
}

}  // namespace
