#pragma once
// The errors a user can see. Each has one fixed message, shown as it stands in the window's message banner
// or an alert.

#include <exception>

#include <QString>

namespace document {

// The order is part of the contract: values are stored and compared by it.
enum class RAVAvidirError {
  unreadable,
  notAPDF,
  unwritable,
  locked,
  emptyPassword,
  lastPage,
  noPages,
  copyNotAllowed,
  printNotAllowed,
  commentingNotAllowed,
  formsNotAllowed,
  assemblyNotAllowed,
  mergeFailed,
  missingSignature,
};

// The message of the error, translated where a translation is installed.
QString errorDescription(RAVAvidirError error);

// An RAVAvidirError thrown as an exception: what() is the English message.
class UserError : public std::exception {
 public:
  explicit UserError(RAVAvidirError error);
  RAVAvidirError error() const { return error_; }
  const char* what() const noexcept override;

 private:
  RAVAvidirError error_;
};

}  // namespace document
