#pragma once
// Any PDF value as plain data: what reading or writing one key of an annotation hands over.
// Strings are text (UTF-8), decoded from PDFDocEncoding or UTF-16 and written back the same way; indirect
// references are read as the object they name. Reading stops 32 levels deep (the deeper part reads as null).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/mupdf/Handles.h"

namespace pdf {

// A name object, without its slash.
struct PdfName {
  std::string text;
  friend bool operator==(const PdfName&, const PdfName&) = default;
};

struct ObjectValue;
struct ObjectEntry;
using ObjectArray = std::vector<ObjectValue>;
using ObjectDictionary = std::vector<ObjectEntry>;  // in file order

struct ObjectValue {
  std::variant<std::monostate, bool, std::int64_t, double, PdfName, std::string, ObjectArray, ObjectDictionary> value;
  friend bool operator==(const ObjectValue&, const ObjectValue&) = default;
};

// A named struct rather than a pair: a vector may hold a type that is still incomplete, a pair may not.
struct ObjectEntry {
  std::string key;  // without slash
  ObjectValue value;
  friend bool operator==(const ObjectEntry&, const ObjectEntry&) = default;
};

// Reads a MuPDF object (a stream reads as its dictionary).
ObjectValue readObjectValue(pdf_obj* object);
// A new object of `document` (may be null for a direct object of no document) holding the value.
mupdf::PdfObjRef makeObject(pdf_document* document, const ObjectValue& value);

}  // namespace pdf
