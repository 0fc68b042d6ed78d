#pragma once
// A form payload stored in a document's information entries: base64 JSON under "RAVAvidirFormB64", or
// after the prefix "RAVAVIDIRFORM:" of the subject.

#include <map>
#include <optional>
#include <string>

#include "forms/FormPayload.h"

namespace pdf {
class Document;
}

namespace forms::PDFWriting::FendryPackage {

// The document's text entries by key, as pdf::Document::attributes gives them.
using DocumentAttributes = std::map<std::string, std::string>;

// The attribute is tried first, then the subject, also when the attribute is present but unusable. The
// base64 is strict: a line break or any other character outside the alphabet fails. Nothing on any failure.
std::optional<FormPayload> payloadFromAttributes(const DocumentAttributes& attributes);
std::optional<FormPayload> payloadFromAttributes(const pdf::Document& document);

}  // namespace forms::PDFWriting::FendryPackage
