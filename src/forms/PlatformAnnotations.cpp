/*
 * Follows the links from an annotation to its page and document, and from a document to its root
 * dictionary. A missing link gives nothing or null. A Placement holds plain pointers and keeps
 * none of its objects alive.
 */
#include "forms/PlatformAnnotations.h"

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace forms::platform {

gfx::Rect bounds(const pdf::Annotation& annotation) {
  return annotation.bounds();
}

std::optional<Placement> placementOf(const pdf::Annotation& annotation) {
  const auto page = annotation.page();
  pdf::Document* document = page ? page->document() : nullptr;
  if (!document) return std::nullopt;
  const int index = page->index();
  // A negative index is treated as being on no page, so a returned Placement has an index of 0 or
  // more.
  if (index < 0) return std::nullopt;
  return Placement{document, index, page->object()};
}

pdf_obj* catalog(const pdf::Document& document) {
  pdf_document* doc = document.pdfDocument();
  try {
    // Both the trailer access and the lookup run inside the guard.
    return mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)); });
  } catch (const mupdf::Error&) {
    return nullptr;
  }
}

}  // namespace forms::platform
