/*
 * Turns a QString into a PDF string token, as a plain literal where possible and as UTF-16 hex
 * otherwise.
 */
#include "objects/PdfTextString.h"

#include <algorithm>
#include <cstdio>

namespace objects {

std::string pdfTextString(const QString& text) {
  const auto plain = [](QChar c) {
    const char16_t unit = c.unicode();
    return unit >= 32 && unit <= 126 && unit != '(' && unit != ')' && unit != '\\';
  };
  if (std::all_of(text.begin(), text.end(), plain)) return "(" + text.toStdString() + ")";
  std::string token = "<FEFF";
  // Four digits and the terminating null.
  char digits[5];
  // A character beyond FFFF is two units, a surrogate pair, and so gives eight digits.
  for (QChar c : text) {
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c.unicode()));
    token += digits;
  }
  token += ">";
  return token;
}

}  // namespace objects
