#pragma once
// Where the form code meets the platform's annotation, page and document objects: their geometry as
// gfx::Rect, their identities and the raw dictionaries behind them. Kept in one place so that a change of
// the platform's geometry or colour types touches only this file. Main thread (the live document).

#include <optional>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Annotation;
class Document;
}  // namespace pdf

namespace forms::platform {

// The annotation's /Rect in PDF user space, standardised.
gfx::Rect bounds(const pdf::Annotation& annotation);

struct Placement {
  pdf::Document* document;
  int pageIndex;
  pdf_obj* pageDictionary;
};
// The document, page index and page dictionary the annotation is on; nothing when on no page of a document.
std::optional<Placement> placementOf(const pdf::Annotation& annotation);

// The document's /Root dictionary, nullptr when unreadable.
pdf_obj* catalog(const pdf::Document& document);

}  // namespace forms::platform
