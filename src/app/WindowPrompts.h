#pragma once
// The document system's questions as the application passes them on: every question goes to the given
// prompts, except failures, which end in the key document window's alert; without one they go to the
// given prompts too.

#include <functional>

#include "document/DocumentPrompts.h"

namespace app {

class DocumentWindow;

class WindowPrompts : public document::DocumentPrompts {
 public:
  WindowPrompts(document::DocumentPrompts& prompts, std::function<DocumentWindow*()> keyWindow)
      : prompts_(prompts), keyWindow_(std::move(keyWindow)) {}

  void askToSaveChanges(const QString& displayName, Answer<CloseAnswer> answer) override {
    prompts_.askToSaveChanges(displayName, std::move(answer));
  }
  void askSavePath(const QString& proposedPath, Answer<QString> answer) override {
    prompts_.askSavePath(proposedPath, std::move(answer));
  }
  void confirmOverwrite(const QString& path, Answer<bool> answer) override {
    prompts_.confirmOverwrite(path, std::move(answer));
  }
  void askAboutChangedFile(const QString& displayName, Answer<ChangedFileAnswer> answer) override {
    prompts_.askAboutChangedFile(displayName, std::move(answer));
  }
  void confirmRevert(const QString& displayName, Answer<bool> answer) override {
    prompts_.confirmRevert(displayName, std::move(answer));
  }
  void showError(const QString& displayName, const QString& message) override;

 private:
  document::DocumentPrompts& prompts_;
  std::function<DocumentWindow*()> keyWindow_;
};

}  // namespace app
