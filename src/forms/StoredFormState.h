#pragma once
// Field values and the default text style that a document may carry in its information entries.

#include <optional>

#include <QString>

#include "forms/FieldValues.h"
#include "forms/FormTextStyle.h"
#include "forms/PayloadAttributes.h"

namespace pdf {
class Document;
}

namespace forms {

struct StoredFormState {
  FieldValues values;
  std::optional<FormTextStyle> style;
};

// Values: the JSON object of strings under "RAVAvidirFormJSON" (an empty object counts), else the values of
// a stored form payload, else none. Style: "RAVAvidirFormStyle" as read by formStyleFromText. Never fails.
StoredFormState loadStoredFormState(const pdf::Document& document);
StoredFormState loadStoredFormState(const PDFWriting::FendryPackage::DocumentAttributes& attributes);

// Tab-separated: font name, size, red, green, blue, then "0" to turn document fonts off (any other sixth
// field, or none, keeps them on). Numbers that do not read are 0; fewer than five fields give nothing.
std::optional<FormTextStyle> formStyleFromText(const QString& text);

}  // namespace forms
