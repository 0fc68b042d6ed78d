#pragma once
// Between name draw operations and the draws a form payload stores. A stored draw has no colour: the
// payload's colour applies to every operation read back, and the font is found again by its name.

#include <vector>

#include "forms/FormPayload.h"
#include "forms/FormTextStyle.h"
#include "forms/NameDrawOp.h"

namespace forms::PDFWriting::FendryPackage {

FormPayload::Draw draw(const NameDrawOp& op);
std::vector<FormPayload::Draw> draws(const std::vector<NameDrawOp>& ops);

NameDrawOp drawOp(const FormPayload::Draw& draw, const FormTextStyle& style);
// Empty when the payload has no draws.
std::vector<NameDrawOp> drawOps(const FormTextStyle& style, const FormPayload& payload);

// The style a payload's own font, size, colour and document-font choice make (absent counts as true).
FormTextStyle payloadTextStyle(const FormPayload& payload);

}  // namespace forms::PDFWriting::FendryPackage
