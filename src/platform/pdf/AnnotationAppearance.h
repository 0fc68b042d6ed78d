#pragma once
// The appearance this layer writes for an annotation, from what its dictionary says: highlights,
// underlines, strike-outs, ink, text notes and text boxes are drawn here (for text boxes in any font the
// application can name, see AppearanceFonts.h). Other kinds are left to MuPDF's own appearance synthesis.

#include <optional>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/pdf/AppearanceStream.h"

namespace pdf {

class Annotation;

// None for the kinds this layer does not draw. Fonts become resources of `document`.
std::optional<AppearanceForm> appearanceFor(const Annotation& annotation, pdf_document* document);

}  // namespace pdf
