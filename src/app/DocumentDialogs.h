#pragma once
// The document system's questions as dialogs: a PDF save dialog, the close question, the overwrite and
// revert confirmations and error alerts, each shown over the given window and titled "RAV Avidir".

#include <QPointer>
#include <QWidget>

#include "document/DocumentPrompts.h"

namespace app {

class DocumentDialogs : public document::DocumentPrompts {
 public:
  explicit DocumentDialogs(QWidget* window = nullptr) : window_(window) {}
  void setWindow(QWidget* window) { window_ = window; }

  CloseAnswer askToSaveChanges(const QString& displayName) override;
  QString askSavePath(const QString& proposedPath) override;
  bool confirmOverwrite(const QString& path) override;
  bool confirmRevert(const QString& displayName) override;
  void showError(const QString& displayName, const QString& message) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace app
