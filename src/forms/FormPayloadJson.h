#pragma once
// The form payload as JSON: one object whose keys are the record's field names.
//
// Reading is all or nothing: a missing required key or a value of the wrong JSON type (a string for a
// number, a fraction for an integer), also inside any one draw, rejects the whole payload. Unknown keys are
// ignored, key order does not matter, and null or absent optional keys read as absent.

#include <optional>

#include "forms/FormPayload.h"
#include "platform/core/Bytes.h"

namespace forms::PDFWriting::FendryPackage {

// Compact UTF-8 JSON without nulls: absent optionals are left out. Nothing when a number is not finite.
std::optional<core::Bytes> encodeFormPayload(const FormPayload& payload);
std::optional<FormPayload> decodeFormPayload(core::ByteView json);

}  // namespace forms::PDFWriting::FendryPackage
