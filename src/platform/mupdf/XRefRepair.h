#pragma once
// Rebuilding a document's cross-reference data by scanning its bytes, as MuPDF does by itself only when
// the data cannot be read at all. Needed when the data reads without error but leads nowhere (a /Prev
// chain that loops back on itself, a cross-reference stream whose /W widths are all zero).

extern "C" {
#include <mupdf/pdf.h>
}

namespace mupdf {

// True when the trailer's /Root leads to a page tree dictionary. Call inside guarded.
bool reachesPageTree(fz_context* ctx, pdf_document* doc);

// Scans the file for objects and replaces the cross-reference data with what it finds; the trailer gets the
// catalogue found. Call inside guarded; throws (MuPDF) when the scan fails or was tried before.
void rebuildXRef(fz_context* ctx, pdf_document* doc);

}  // namespace mupdf
