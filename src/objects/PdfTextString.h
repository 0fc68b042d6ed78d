#pragma once
// The one rule for writing a text as a PDF string token.

#include <QString>

#include <string>

namespace objects {

// "(" + text + ")" when every character is printable ASCII other than "(", ")" and "\" (so nothing ever
// needs escaping), otherwise "<FEFF" + four upper-case hex digits per UTF-16 unit + ">".
std::string pdfTextString(const QString& text);

}  // namespace objects
