#pragma once
// Writing an annotation's normal appearance: a form XObject that becomes its only appearance stream.

#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"

namespace pdf {

struct AppearanceForm {
  gfx::Rect box;                                                // /BBox
  gfx::Affine matrix;                                           // /Matrix
  std::string operators;                                        // content stream, in the box's space
  float opacity = 1;                                            // below 1: drawn with that constant alpha
  bool multiply = false;                                        // drawn with the Multiply blend mode
  std::vector<std::pair<std::string, mupdf::PdfObjRef>> fonts;  // resource name -> font dictionary
};

// Replaces the annotation's /AP with << /N form >>; the form becomes a new object of `document`.
void setNormalAppearance(pdf_document* document, pdf_obj* annotation, const AppearanceForm& form);

}  // namespace pdf
