#pragma once
// The PDF extension of names chosen in save dialogs. Only the last path component counts, and a dot that
// starts a file name begins a hidden name, not an extension (".pdf" has no extension).

#include <QString>

namespace document {

// Whether the name's extension, when it has one, is "pdf" in any letter case.
bool hasPDFExtension(const QString& name);
// An empty name, or one with the PDF extension, stays as it is; any other gets ".pdf" after it
// ("a.txt" -> "a.txt.pdf"). A name that ends in a dot has an empty extension, which "pdf" fills ("a." -> "a.pdf").
QString ensurePDFExtension(const QString& name);

}  // namespace document
