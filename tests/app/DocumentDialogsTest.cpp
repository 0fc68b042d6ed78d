// The document system's questions as the user sees them: the PDF save dialog with the proposed name and
// the close question's three answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "app/DocumentDialogs.h"

namespace {

using Answer = document::DocumentPrompts::CloseAnswer;

// Acts on the dialog that opens next, once it is shown.
template <class Dialog>
void onNextDialog(std::function<void(Dialog*)> act) {
  QTimer::singleShot(0, [act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
        act(dialog);
        return;
      }
    }
    ADD_FAILURE() << "no dialog";
  });
}

void clickButton(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == text) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text.toStdString();
  box->reject();
}

TEST(DocumentDialogs, SaveDialogOffersPdfAndTheProposedName) {
  app::DocumentDialogs dialogs;
  QStringList filters;
  QString name;
  onNextDialog<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    name = dialog->selectedFiles().value(0);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->reject();
  });
  EXPECT_TRUE(dialogs.askSavePath("/tmp/Untitled PDF.pdf").isEmpty());
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters[0].contains("*.pdf")) << filters[0].toStdString();
  EXPECT_TRUE(name.endsWith("/Untitled PDF.pdf")) << name.toStdString();
}

TEST(DocumentDialogs, CloseQuestionHasSaveDontSaveAndCancel) {
  app::DocumentDialogs dialogs;
  const std::pair<QString, Answer> cases[] = {
      {"Save", Answer::save}, {"Don’t Save", Answer::dontSave}, {"Cancel", Answer::cancel}};
  for (const auto& [button, answer] : cases) {
    QString text;
    onNextDialog<QMessageBox>([&, button = button](QMessageBox* box) {
      text = box->text();
      EXPECT_EQ(box->windowTitle(), "RAV Avidir");
      clickButton(box, button);
    });
    EXPECT_EQ(dialogs.askToSaveChanges("Świadectwo.pdf"), answer) << button.toStdString();
    EXPECT_TRUE(text.contains("Świadectwo.pdf"));
  }
}

TEST(DocumentDialogs, OverwriteAndRevertNeedTheirOwnButton) {
  app::DocumentDialogs dialogs;
  onNextDialog<QMessageBox>([](QMessageBox* box) { clickButton(box, "Replace"); });
  EXPECT_TRUE(dialogs.confirmOverwrite("/tmp/a.txt.pdf"));
  onNextDialog<QMessageBox>([](QMessageBox* box) { clickButton(box, "Cancel"); });
  EXPECT_FALSE(dialogs.confirmOverwrite("/tmp/a.txt.pdf"));
  onNextDialog<QMessageBox>([](QMessageBox* box) { clickButton(box, "Revert"); });
  EXPECT_TRUE(dialogs.confirmRevert("Form.pdf"));
  onNextDialog<QMessageBox>([](QMessageBox* box) { box->reject(); });
  EXPECT_FALSE(dialogs.confirmRevert("Form.pdf"));
}

}  // namespace
