#pragma once
// The document system's questions as dialogs: a PDF save dialog, the close question, the overwrite and
// revert confirmations, the question about a file another program changed, and error alerts, each titled "RAV Avidir" and modal to the given window only. A
// dialog is opened and left to the window's event loop; its answer comes when the user gives it, or as a
// cancel when the window closes first.

#include <QPointer>
#include <QWidget>

#include "document/DocumentPrompts.h"

namespace app {

class DocumentDialogs : public document::DocumentPrompts {
 public:
  explicit DocumentDialogs(QWidget* window = nullptr) : window_(window) {}
  void setWindow(QWidget* window) { window_ = window; }

  void askToSaveChanges(const QString& displayName, Answer<CloseAnswer> answer) override;
  void askSavePath(const QString& proposedPath, Answer<QString> answer) override;
  void confirmOverwrite(const QString& path, Answer<bool> answer) override;
  void askAboutChangedFile(const QString& displayName, Answer<ChangedFileAnswer> answer) override;
  void confirmRevert(const QString& displayName, Answer<bool> answer) override;
  void showError(const QString& displayName, const QString& message) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace app
