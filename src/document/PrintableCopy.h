#pragma once
// The printable copy: every page of the open document redrawn into a new PDF with its printable annotations
// and the filled names painted on top. Printing and exporting use it.
//
// Each page keeps its own content stream and resources (wrapped as a form), so text in any font, Type 3
// included, comes out as it was; it keeps its media box, crop box and /Rotate. Main thread; the caller keeps
// the document's font scope open around the call so that names find the document's embedded faces.

#include <span>

#include "forms/NameDrawOp.h"
#include "platform/core/Bytes.h"

namespace gfx {
class Context;
class PdfBuilder;
}  // namespace gfx

namespace pdf {
class Document;
class Page;
}  // namespace pdf

namespace document::PDFWriting {

// The bytes of the copy. Operations whose page index is outside the document are never drawn. Throws
// UserError(unwritable) when the document has no page or its first page cannot be had; a later page that
// cannot be had is left out.
core::Bytes renderWithNameOps(pdf::Document& document, std::span<const forms::NameDrawOp> ops);

// Starts the page in the builder with the page's printable annotations over its contents, the program's own
// overlays among them, and returns the context that draws on top. `pageOps` are the operations that will be
// painted on the page: they decide which annotations are left to them.
gfx::Context& beginPrintablePage(gfx::PdfBuilder& builder, pdf::Page& page, std::span<const forms::NameDrawOp> pageOps);

}  // namespace document::PDFWriting
