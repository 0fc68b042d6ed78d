#pragma once
// The questions the document system asks the user. The application shell answers them with its dialogs;
// tests answer them from a script. Every call is made on the main thread and returns the user's answer.

#include <QString>

namespace document {

class DocumentPrompts {
 public:
  enum class CloseAnswer { save, dontSave, cancel };

  virtual ~DocumentPrompts() = default;

  // An edited document is about to close (or the application to quit): save it, discard the changes, or stop.
  virtual CloseAnswer askToSaveChanges(const QString& displayName) = 0;
  // A save dialog for PDF files showing `proposedPath` (folder and name); the chosen path, empty when
  // cancelled. The dialog asks about overwriting the name the user picked.
  virtual QString askSavePath(const QString& proposedPath) = 0;
  // The chosen name was changed after the dialog (".pdf" added) and that file exists: replace it?
  virtual bool confirmOverwrite(const QString& path) = 0;
  // Revert to the saved file, dropping the changes made since?
  virtual bool confirmRevert(const QString& displayName) = 0;
  // A save, open or revert failed.
  virtual void showError(const QString& displayName, const QString& message) = 0;
};

}  // namespace document
