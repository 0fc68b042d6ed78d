#pragma once
// Answers the document system's questions from a script and records what was asked.

#include <QString>
#include <QStringList>

#include <deque>

#include "document/DocumentPrompts.h"

namespace documenttest {

class ScriptedPrompts : public document::DocumentPrompts {
 public:
  std::deque<CloseAnswer> closeAnswers;  // an unscripted question is answered with Cancel
  std::deque<QString> savePaths;         // an unscripted dialog is cancelled
  bool overwrite = true;
  bool revert = true;

  QStringList closeQuestions;  // the display names asked about
  QStringList proposedPaths;
  QStringList overwriteQuestions;
  QStringList errors;  // "<display name>: <message>"

  CloseAnswer askToSaveChanges(const QString& displayName) override {
    closeQuestions << displayName;
    if (closeAnswers.empty()) return CloseAnswer::cancel;
    const CloseAnswer answer = closeAnswers.front();
    closeAnswers.pop_front();
    return answer;
  }
  QString askSavePath(const QString& proposedPath) override {
    proposedPaths << proposedPath;
    if (savePaths.empty()) return {};
    const QString path = savePaths.front();
    savePaths.pop_front();
    return path;
  }
  bool confirmOverwrite(const QString& path) override {
    overwriteQuestions << path;
    return overwrite;
  }
  bool confirmRevert(const QString&) override { return revert; }
  void showError(const QString& displayName, const QString& message) override {
    errors << displayName + QStringLiteral(": ") + message;
  }
};

}  // namespace documenttest
