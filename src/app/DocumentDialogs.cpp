#include "app/DocumentDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace app {

namespace {

const QString kTitle = QStringLiteral("RAV Avidir");

}  // namespace

DocumentDialogs::CloseAnswer DocumentDialogs::askToSaveChanges(const QString& displayName) {
  QMessageBox box(QMessageBox::Warning, kTitle,
                  QObject::tr("Do you want to save the changes made to the document “%1”?").arg(displayName),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window_);
  box.setInformativeText(QObject::tr("Your changes will be lost if you don’t save them."));
  box.button(QMessageBox::Discard)->setText(QObject::tr("Don’t Save"));
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save: return CloseAnswer::save;
    case QMessageBox::Discard: return CloseAnswer::dontSave;
    default: return CloseAnswer::cancel;
  }
}

QString DocumentDialogs::askSavePath(const QString& proposedPath) {
  // No default suffix here: the document system adds ".pdf" itself and asks again about that name.
  QFileDialog dialog(window_, QObject::tr("Save"), QFileInfo(proposedPath).absolutePath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setMimeTypeFilters({QStringLiteral("application/pdf")});
  dialog.selectFile(QFileInfo(proposedPath).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

bool DocumentDialogs::confirmOverwrite(const QString& path) {
  QMessageBox box(QMessageBox::Warning, kTitle,
                  QObject::tr("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
                  QMessageBox::Cancel, window_);
  box.setInformativeText(QObject::tr("A file with the same name already exists in “%1”. Replacing it will "
                                     "overwrite its current contents.")
                             .arg(QFileInfo(path).absolutePath()));
  QPushButton* replace = box.addButton(QObject::tr("Replace"), QMessageBox::DestructiveRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == replace;
}

bool DocumentDialogs::confirmRevert(const QString& displayName) {
  QMessageBox box(QMessageBox::Warning, kTitle,
                  QObject::tr("Do you want to revert “%1” to the last saved version?").arg(displayName),
                  QMessageBox::Cancel, window_);
  box.setInformativeText(QObject::tr("The changes made since will be lost."));
  QPushButton* revert = box.addButton(QObject::tr("Revert"), QMessageBox::DestructiveRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == revert;
}

void DocumentDialogs::showError(const QString& displayName, const QString& message) {
  QMessageBox box(QMessageBox::Warning, kTitle, message, QMessageBox::Ok, window_);
  if (!displayName.isEmpty()) box.setInformativeText(displayName);
  box.exec();
}

}  // namespace app
