#pragma once
// A field value or a text box's text as PDF text bytes (for /V, /Contents and /DA, written through the
// object graph so that an encrypted file gets them encrypted).

#include <QString>

#include "platform/core/Bytes.h"

namespace document {

// A character outside U+0020...U+007E.
bool containsNonPrintableASCII(const QString& text);
// A character outside printable ASCII, or "(", ")" or "\".
bool needsHexTextString(const QString& text);
// FE FF and the UTF-16 units big-endian when the text has a character outside printable ASCII, else its
// ASCII bytes ("a(b" stays 61 28 62).
core::Bytes pdfTextBytes(const QString& text);

}  // namespace document
