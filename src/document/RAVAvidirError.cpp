/*
 * Gives each error one fixed English sentence, served in two ways: errorDescription looks it up in
 * the installed translations, while UserError::what() returns it untranslated. Both read the same
 * switch, so the two cannot drift apart.
 */
#include "document/RAVAvidirError.h"

#include <QCoreApplication>

namespace document {

namespace {

// QT_TRANSLATE_NOOP only marks a literal for the translation tools and returns it unchanged. Its
// context must stay equal to the one errorDescription passes, or the lookup misses and the English
// text is shown.
const char* englishMessage(RAVAvidirError error) {
  switch (error) {
    case RAVAvidirError::unreadable: return QT_TRANSLATE_NOOP("RAVAvidirError", "This file could not be read.");
    case RAVAvidirError::notAPDF: return QT_TRANSLATE_NOOP("RAVAvidirError", "This file is not a valid PDF.");
    case RAVAvidirError::unwritable: return QT_TRANSLATE_NOOP("RAVAvidirError", "The PDF could not be written.");
    case RAVAvidirError::locked: return QT_TRANSLATE_NOOP("RAVAvidirError", "This PDF is password protected.");
    case RAVAvidirError::emptyPassword:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "Enter a password to unlock this PDF.");
    case RAVAvidirError::lastPage:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "The document needs at least one page.");
    case RAVAvidirError::noPages: return QT_TRANSLATE_NOOP("RAVAvidirError", "There are no pages to export.");
    case RAVAvidirError::copyNotAllowed:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "Copying is not permitted for this PDF.");
    case RAVAvidirError::printNotAllowed:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "Printing is not permitted for this PDF.");
    case RAVAvidirError::commentingNotAllowed:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "Annotations are not permitted for this PDF.");
    case RAVAvidirError::formsNotAllowed:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "Filling forms is not permitted for this PDF.");
    case RAVAvidirError::assemblyNotAllowed:
      return QT_TRANSLATE_NOOP("RAVAvidirError", "Page changes are not permitted for this PDF.");
    case RAVAvidirError::mergeFailed: return QT_TRANSLATE_NOOP("RAVAvidirError", "That PDF could not be merged.");
    case RAVAvidirError::missingSignature: return QT_TRANSLATE_NOOP("RAVAvidirError", "Capture a signature first.");
  }
  // Reached only by a value outside the enumeration, such as one cast from a number. Without a
  // default label the compiler can warn when a new enumerator has no message.
  return "";
}

}  // namespace

QString errorDescription(RAVAvidirError error) {
  return QCoreApplication::translate("RAVAvidirError", englishMessage(error));
}

UserError::UserError(RAVAvidirError error) : error_(error) {}

// Returns a string literal, so nothing is allocated and the pointer stays valid after the
// exception is gone.
const char* UserError::what() const noexcept { return englishMessage(error_); }

}  // namespace document
