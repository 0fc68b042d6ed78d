#pragma once
// The document system's questions as dialogs: a PDF save dialog, the close question, the overwrite and
// revert confirmations, the question about a file another program changed, and error alerts, each titled "RAV Avidir" and modal to the given window only. A
// dialog is opened and left to the window's event loop; its answer comes when the user gives it, or as a
// cancel when the window closes first.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

#include "document/DocumentPrompts.h"

class QMessageBox;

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
  // With no window to sit on (a file that failed to open before any window was there) the alert is the
  // application's: modal to all of it, one such alert at a time.
  void showError(const QString& displayName, const QString& message) override;

  // Calls `done` on a later turn of the event loop once no application alert is up or waiting.
  void whenAlertsDismissed(std::function<void()> done);

 private:
  void showNextAlert();
  void alertClosed(QMessageBox* gone);

  QPointer<QWidget> window_;
  // The application alerts not yet dismissed, the one shown first.
  std::deque<QPointer<QMessageBox>> alerts_;
  std::vector<std::function<void()>> whenDismissed_;
  // Receives the alerts' signals: gone with this object, so a late alert calls nothing here.
  QObject receiver_;
};

}  // namespace app
