#pragma once
// Guarded reads of MuPDF objects for the form code, on the calling thread's context. Indirect references are
// followed. A MuPDF error reads as the value being absent: lookups fall back, they never fail.

#include <optional>
#include <string>

#include <QString>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"

namespace forms::pdfobjects {

pdf_obj* get(pdf_obj* dictionary, const char* key);  // nullptr when absent
// The same for a key of MuPDF's own names (PDF_NAME(Rect)): compared by address, not spelling.
pdf_obj* get(pdf_obj* dictionary, pdf_obj* key);
bool isDictionary(pdf_obj* object);
bool isArray(pdf_obj* object);
bool isStream(pdf_obj* object);

int length(pdf_obj* arrayOrDictionary);  // 0 for anything else
pdf_obj* item(pdf_obj* array, int index);
pdf_obj* value(pdf_obj* dictionary, int index);
pdf_obj* key(pdf_obj* dictionary, int index);

// A name (its bytes as Latin-1) or else a string (UTF-16 after a FE FF mark, else Latin-1), as UTF-8.
std::optional<std::string> nameOrText(pdf_obj* object);

// Numbers: integer() only for integer objects; number() for integers and reals alike.
std::optional<long long> integer(pdf_obj* object);
std::optional<double> number(pdf_obj* object);
// A name's bytes (Latin-1), without slash.
std::optional<std::string> name(pdf_obj* object);
// A string decoded as a PDF text string (UTF-16 after FE FF, else PDFDocEncoding).
std::optional<QString> textString(pdf_obj* object);
// A string's bytes as they stand.
std::optional<std::string> stringBytes(pdf_obj* object);

// The decoded data of a stream; nothing when it is no stream or cannot be decoded.
std::optional<core::Bytes> streamData(pdf_obj* stream);

}  // namespace forms::pdfobjects
