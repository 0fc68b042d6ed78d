#pragma once
// Finding an annotation's normal appearance stream and reading its box and matrix. Reads MuPDF objects on
// the calling thread (the document's owner, or under a reader's lock).

#include <optional>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"
#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"

namespace forms::AppearanceReplay {

struct AppearanceStream {
  core::Bytes source;  // the decoded stream
  gfx::Rect bbox;
  gfx::Affine matrix;
  pdf_obj* resources = nullptr;  // borrowed from the document; nullptr when the stream has none
};

// An array of at least four numbers under the key, as a standardised rectangle.
std::optional<gfx::Rect> rectValue(pdf_obj* dictionary, pdf_obj* key);
// /Matrix: an array of at least six numbers.
std::optional<gfx::Affine> matrixValue(pdf_obj* dictionary);

// The stream under /AP /N (a dictionary of appearance states does not count), nullptr when there is none.
pdf_obj* normalAppearanceStream(pdf_obj* annotation);

// Whether a /Rect stands for the given bounds: centres, widths and heights each differ by less than 2 points.
bool rectMatchesBounds(const gfx::Rect& rect, const gfx::Rect& bounds);

// The first entry of /Annots whose /Rect matches the bounds and that has a readable normal appearance stream.
// Its box defaults to (0, 0, bounds size), its matrix to the identity.
std::optional<AppearanceStream> appearanceStream(pdf_obj* annots, const gfx::Rect& bounds);

}  // namespace forms::AppearanceReplay
