#pragma once
// Answers the document system's questions from a script and records what was asked. Answers come at once,
// or, while `holdAnswers` is set, only when the test calls answerHeld(): the script is read then, so a
// test can decide the answer after it made other things happen while the question was open.

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include "document/DocumentPrompts.h"

namespace documenttest {

class ScriptedPrompts : public document::DocumentPrompts {
 public:
  std::deque<CloseAnswer> closeAnswers;  // an unscripted question is answered with Cancel
  std::deque<QString> savePaths;         // an unscripted dialog is cancelled
  std::deque<ChangedFileAnswer> changedFileAnswers;  // unscripted: Cancel
  bool overwrite = true;
  bool revert = true;
  bool holdAnswers = false;

  QStringList closeQuestions;  // the display names asked about
  QStringList proposedPaths;
  QStringList overwriteQuestions;
  QStringList changedFileQuestions;  // the display names asked about
  QStringList errors;  // "<display name>: <message>"

  // The questions asked and not answered yet.
  std::size_t heldCount() const { return held_.size(); }
  // Answers the oldest held question from the script as it stands now; false when none is held.
  bool answerHeld() {
    if (held_.empty()) return false;
    const std::function<void()> answer = std::move(held_.front());
    held_.pop_front();
    answer();
    return true;
  }

  void askToSaveChanges(const QString& displayName, Answer<CloseAnswer> answer) override {
    closeQuestions << displayName;
    ask([this, answer] { answer(next(closeAnswers, CloseAnswer::cancel)); });
  }
  void askSavePath(const QString& proposedPath, Answer<QString> answer) override {
    proposedPaths << proposedPath;
    ask([this, answer] { answer(next(savePaths, QString())); });
  }
  void confirmOverwrite(const QString& path, Answer<bool> answer) override {
    overwriteQuestions << path;
    ask([this, answer] { answer(overwrite); });
  }
  void askAboutChangedFile(const QString& displayName, Answer<ChangedFileAnswer> answer) override {
    changedFileQuestions << displayName;
    ask([this, answer] { answer(next(changedFileAnswers, ChangedFileAnswer::cancel)); });
  }
  void confirmRevert(const QString&, Answer<bool> answer) override {
    ask([this, answer] { answer(revert); });
  }
  void showError(const QString& displayName, const QString& message) override {
    errors << displayName + QStringLiteral(": ") + message;
  }

 private:
  void ask(std::function<void()> answer) {
    if (holdAnswers) {
      held_.push_back(std::move(answer));
    } else {
      answer();
    }
  }
  template <class Value>
  static Value next(std::deque<Value>& script, Value unscripted) {
    if (script.empty()) return unscripted;
    Value value = std::move(script.front());
    script.pop_front();
    return value;
  }

  std::deque<std::function<void()>> held_;
};

}  // namespace documenttest
