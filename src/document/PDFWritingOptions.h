#pragma once
// The export choices and the write options they become.

#include <map>
#include <string>
#include <variant>

#include "platform/core/SecretWipe.h"

namespace document::PDFWriting {

struct Options {
  bool flattenAnnotations = false;
  bool performOCR = false;
  std::string userPassword;
  std::string ownerPassword;

  ~Options() {  // every copy's passwords are overwritten when it goes
    core::wipe(userPassword);
    core::wipe(ownerPassword);
  }
  friend bool operator==(const Options&, const Options&) = default;
};

// What a written file gets beside its pages; the map's order is the order the choices are listed in.
enum class WriteOption {
  burnInAnnotations,  // annotations drawn into the page content, none left as annotations
  saveTextFromOCR,    // an invisible recognised-text layer on pages without text
  ownerPassword,
  userPassword,
};
using WriteOptionValue = std::variant<bool, std::string>;
using WriteOptions = std::map<WriteOption, WriteOptionValue>;

// An entry per choice that is on (a flag set, a password not empty); default options give an empty map.
WriteOptions writeOptions(const Options& options);

}  // namespace document::PDFWriting
