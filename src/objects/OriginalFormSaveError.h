#pragma once
// The error of the incremental save. The object layer throws three of its cases while reading the
// original file; the form writer adds the fourth. The description is what the user is shown.

#include <exception>
#include <string>
#include <vector>

namespace objects {

class OriginalFormSaveError : public std::exception {
 public:
  enum class Kind { fieldsNotFound, unsupportedEncryption, noStartXRef, noRoot };

  static OriginalFormSaveError fieldsNotFound(std::vector<std::string> names);
  static OriginalFormSaveError unsupportedEncryption(std::string message);
  static OriginalFormSaveError noStartXRef();
  static OriginalFormSaveError noRoot();

  Kind kind() const { return kind_; }
  // The field names of fieldsNotFound, the message of unsupportedEncryption; empty otherwise.
  const std::vector<std::string>& fieldNames() const { return fieldNames_; }
  const std::string& message() const { return message_; }

  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  OriginalFormSaveError(Kind kind, std::vector<std::string> names, std::string message, std::string description);

  Kind kind_;
  std::vector<std::string> fieldNames_;
  std::string message_;
  std::string description_;
};

}  // namespace objects
