/*
 * Puts the document system's questions to the user in dialogs that do not block: each method opens
 * one and returns, and the answer arrives later through a callback. The questions share ask(),
 * which delivers one answer whether the dialog is finished or destroyed. Errors take another path:
 * with a window they open over it, without one they wait in a queue and show one at a time.
 * Callbacks waiting for that queue run once it is empty.
 */
#include "app/DocumentDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace app {

namespace {

const QString kTitle = QStringLiteral("RAV Avidir");

// Opens the dialog modal to its window only, without an event loop of its own, and deletes it once closed.
// `answer` is called once: with what `read` makes of the finished dialog, or with `unanswered` when the
// dialog goes first (its window was closed under it).
template <class Value, class Read>
void ask(QDialog* dialog, Read read, document::DocumentPrompts::Answer<Value> answer, Value unanswered) {
  // Shared, because the handlers for finished and destroyed must see the same answer and know
  // whether it was already used.
  auto pending = std::make_shared<document::DocumentPrompts::Answer<Value>>(std::move(answer));
  const auto give = [pending](Value value) {
    if (!*pending) return;
    // Emptied before the call, so that a dialog destroyed while the answer runs finds nothing left
    // to call.
    const auto once = std::exchange(*pending, nullptr);
    once(std::move(value));
  };
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [give, read](int result) { give(read(result)); });
  // Comes after a normal close too, when the answer is already used and give() returns at once.
  // `unanswered` counts only if the dialog goes without finishing. The dialog must not be read
  // here, as it is being destroyed.
  QObject::connect(dialog, &QObject::destroyed, [give, unanswered] { give(unanswered); });
  dialog->open();
}

QMessageBox* warning(const QString& text, QMessageBox::StandardButtons buttons, QWidget* window) {
  return new QMessageBox(QMessageBox::Warning, kTitle, text, buttons, window);
}

// A destructive action needs its own button; Cancel is the default.
void confirm(QMessageBox* box, const QString& action, document::DocumentPrompts::Answer<bool> answer) {
  QPushButton* confirmed = box->addButton(action, QMessageBox::DestructiveRole);
  box->setDefaultButton(QMessageBox::Cancel);
  // The clicked button is compared instead of the result code, which has no defined meaning for a
  // custom button. Cancel and Escape both give false.
  ask<bool>(box, [box, confirmed](int) { return box->clickedButton() == confirmed; }, std::move(answer), false);
}

}  // namespace

void DocumentDialogs::askToSaveChanges(const QString& displayName, Answer<CloseAnswer> answer) {
  QMessageBox* box =
      warning(QObject::tr("Do you want to save the changes made to the document “%1”?").arg(displayName),
              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window_);
  box->setInformativeText(QObject::tr("Your changes will be lost if you don’t save them."));
  box->button(QMessageBox::Discard)->setText(QObject::tr("Don’t Save"));
  box->setDefaultButton(QMessageBox::Save);
  const auto read = [box](int) {
    switch (box->standardButton(box->clickedButton())) {
      case QMessageBox::Save: return CloseAnswer::save;
      case QMessageBox::Discard: return CloseAnswer::dontSave;
      // Covers Cancel and Escape, so closing the question any other way keeps the document open.
      default: return CloseAnswer::cancel;
    }
  };
  ask<CloseAnswer>(box, read, std::move(answer), CloseAnswer::cancel);
}

void DocumentDialogs::askSavePath(const QString& proposedPath, Answer<QString> answer) {
  // No default suffix here: the document system adds ".pdf" itself and asks again about that name.
  auto* dialog = new QFileDialog(window_, QObject::tr("Save"), QFileInfo(proposedPath).absolutePath());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setMimeTypeFilters({QStringLiteral("application/pdf")});
  dialog->selectFile(QFileInfo(proposedPath).fileName());
  const auto read = [dialog](int result) {
    // An empty path stands for a cancelled dialog.
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().constFirst();
  };
  ask<QString>(dialog, read, std::move(answer), QString());
}

void DocumentDialogs::confirmOverwrite(const QString& path, Answer<bool> answer) {
  QMessageBox* box = warning(
      QObject::tr("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
      QMessageBox::Cancel, window_);
  box->setInformativeText(QObject::tr("A file with the same name already exists in “%1”. Replacing it will "
                                      "overwrite its current contents.")
                              .arg(QFileInfo(path).absolutePath()));
  confirm(box, QObject::tr("Replace"), std::move(answer));
}

void DocumentDialogs::askAboutChangedFile(const QString& displayName, Answer<ChangedFileAnswer> answer) {
  QMessageBox* box = warning(
      QObject::tr("“%1” was changed by another program since you opened or last saved it.").arg(displayName),
      QMessageBox::Cancel, window_);
  box->setInformativeText(QObject::tr("Saving over it replaces the other program’s version with yours. "
                                      "Save As… keeps both."));
  QPushButton* over = box->addButton(QObject::tr("Save Over It"), QMessageBox::DestructiveRole);
  QPushButton* elsewhere = box->addButton(QObject::tr("Save As…"), QMessageBox::AcceptRole);
  // Return picks Save As…, the choice that overwrites nothing.
  box->setDefaultButton(elsewhere);
  const auto read = [box, over, elsewhere](int) {
    if (box->clickedButton() == over) return ChangedFileAnswer::saveOver;
    if (box->clickedButton() == elsewhere) return ChangedFileAnswer::saveAs;
    return ChangedFileAnswer::cancel;
  };
  ask<ChangedFileAnswer>(box, read, std::move(answer), ChangedFileAnswer::cancel);
}

void DocumentDialogs::confirmRevert(const QString& displayName, Answer<bool> answer) {
  QMessageBox* box = warning(QObject::tr("Do you want to revert “%1” to the last saved version?").arg(displayName),
                             QMessageBox::Cancel, window_);
  box->setInformativeText(QObject::tr("The changes made since will be lost."));
  confirm(box, QObject::tr("Revert"), std::move(answer));
}

void DocumentDialogs::showError(const QString& displayName, const QString& message) {
  QMessageBox* box = warning(message, QMessageBox::Ok, window_);
  if (!displayName.isEmpty()) box->setInformativeText(displayName);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // With a window the alert is modal to it alone and does not enter the queue.
  if (window_) {
    box->open();
    return;
  }
  box->setWindowModality(Qt::ApplicationModal);
  QObject::connect(box, &QObject::destroyed, &receiver_, [this, box] { alertClosed(box); });
  alerts_.emplace_back(box);
  // Shown at once only when it is the sole alert; a second one makes the size 2 and waits until
  // alertClosed() brings it up.
  if (alerts_.size() == 1) showNextAlert();
}

// Drops alerts already destroyed, then shows the front one, which stays in the queue while it is
// open.
void DocumentDialogs::showNextAlert() {
  while (!alerts_.empty() && !alerts_.front()) alerts_.pop_front();
  if (!alerts_.empty()) alerts_.front()->show();
}

void DocumentDialogs::alertClosed(QMessageBox* gone) {
  // `gone` is being destroyed, so only its address is compared.
  std::erase_if(alerts_, [gone](const QPointer<QMessageBox>& box) { return !box || box.data() == gone; });
  showNextAlert();
  if (!alerts_.empty()) return;
  // The list is emptied first, so a callback registered later starts a new one. The zero timers
  // run the callbacks from the event loop, after the alert's destruction is over.
  for (auto& done : std::exchange(whenDismissed_, {})) QTimer::singleShot(0, std::move(done));
}

// With no alert open, `done` still waits for the event loop, so the caller can rely on it not
// running before this returns.
void DocumentDialogs::whenAlertsDismissed(std::function<void()> done) {
  std::erase_if(alerts_, [](const QPointer<QMessageBox>& box) { return !box; });
  if (alerts_.empty()) {
    QTimer::singleShot(0, std::move(done));
    return;
  }
  whenDismissed_.push_back(std::move(done));
}

}  // namespace app
