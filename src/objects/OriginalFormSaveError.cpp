/*
 * Builds the save error: the named constructors pair a kind with its user-facing sentence and keep
 * the field names or message that go with it.
 */
#include "objects/OriginalFormSaveError.h"

#include <utility>

namespace objects {

OriginalFormSaveError::OriginalFormSaveError(Kind kind, std::vector<std::string> names, std::string message,
                                             std::string description)
    : kind_(kind), fieldNames_(std::move(names)), message_(std::move(message)), description_(std::move(description)) {}

OriginalFormSaveError OriginalFormSaveError::fieldsNotFound(std::vector<std::string> names) {
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  // The names are joined into a separate string first, so moving the list away here cannot empty
  // the sentence: "A" and "B" end it with "A, B.".
  return {Kind::fieldsNotFound, std::move(names), {}, "Could not find form fields to update: " + joined + "."};
}

OriginalFormSaveError OriginalFormSaveError::unsupportedEncryption(std::string message) {
  // Copied before the move below, because the same text serves as both message and description.
  std::string description = message;
  return {Kind::unsupportedEncryption, {}, std::move(message), std::move(description)};
}

OriginalFormSaveError OriginalFormSaveError::noStartXRef() {
  return {Kind::noStartXRef, {}, {}, "No startxref, so an incremental update cannot be appended."};
}

OriginalFormSaveError OriginalFormSaveError::noRoot() {
  return {Kind::noRoot, {}, {}, "The trailer has no /Root, so an incremental update cannot be appended."};
}

}  // namespace objects
