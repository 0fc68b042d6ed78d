/*
 * Turns the export choices into a sparse map: a flag that is off or an empty password leaves no
 * entry, so absence means "not chosen".
 */
#include "document/PDFWritingOptions.h"

namespace document::PDFWriting {

WriteOptions writeOptions(const Options& options) {
  WriteOptions map;
  if (options.flattenAnnotations) map[WriteOption::burnInAnnotations] = true;
  if (options.performOCR) map[WriteOption::saveTextFromOCR] = true;
  if (!options.ownerPassword.empty()) map[WriteOption::ownerPassword] = options.ownerPassword;
  if (!options.userPassword.empty()) map[WriteOption::userPassword] = options.userPassword;
  return map;
}

}  // namespace document::PDFWriting
