#pragma once
// The questions the document system asks the user. The application shell answers them with its dialogs;
// tests answer them from a script. Every call is made on the main thread.
//
// A question returns at once and never runs an event loop of its own: the answer comes later (or, from a
// script, before the call returns) through the callback, once, on the main thread. Anything may happen
// while a question is open, so whoever asks looks its documents up again when the answer comes.

#include <QString>

#include <functional>

namespace document {

class DocumentPrompts {
 public:
  enum class CloseAnswer { save, dontSave, cancel };
  enum class ChangedFileAnswer { saveOver, saveAs, cancel };
  template <class Value>
  using Answer = std::function<void(Value)>;

  virtual ~DocumentPrompts() = default;

  // An edited document is about to close (or the application to quit): save it, discard the changes, or stop.
  virtual void askToSaveChanges(const QString& displayName, Answer<CloseAnswer> answer) = 0;
  // A save dialog for PDF files showing `proposedPath` (folder and name); the chosen path, empty when
  // cancelled. The dialog asks about overwriting the name the user picked.
  virtual void askSavePath(const QString& proposedPath, Answer<QString> answer) = 0;
  // The chosen name was changed after the dialog (".pdf" added) and that file exists: replace it?
  virtual void confirmOverwrite(const QString& path, Answer<bool> answer) = 0;
  // Another program replaced or changed the document's file since it was opened or last saved: write over
  // that version, save to another file, or stop.
  virtual void askAboutChangedFile(const QString& displayName, Answer<ChangedFileAnswer> answer) = 0;
  // Revert to the saved file, dropping the changes made since?
  virtual void confirmRevert(const QString& displayName, Answer<bool> answer) = 0;
  // A save, open or revert failed. Nothing waits for the user to read it.
  virtual void showError(const QString& displayName, const QString& message) = 0;
};

}  // namespace document
