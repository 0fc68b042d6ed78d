#pragma once
// Running a page, or one of its annotations, into a new display list or text page. These are the only
// places that decode page contents into memory that grows with them, so each runs under the page content
// memory cap (core/InputLimits.h): a page past it throws mupdf::Error and leaves one log line.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/mupdf/Handles.h"

namespace mupdf {

// The page's contents (`annotation` null) or one annotation, recorded with `ctm` into a list of `bounds`.
// With a cookie, MuPDF stops early once it is aborted: the list is then incomplete (the caller checks).
DisplayListRef recordPagePart(pdf_page* page, pdf_annot* annotation, fz_matrix ctm, fz_rect bounds,
                              fz_cookie* cookie = nullptr);

// The structured text of the page's contents, in MuPDF's page space.
StextPageRef extractPageText(fz_page* page);

// Every content stream of the page dictionary, decoded, joined with a newline so tokens never run together:
// the one joiner of page contents, for reading and for copying pages. A stream that cannot be read is left
// out with a log line; the others still count.
BufferRef loadPageContents(pdf_obj* pageObject);

}  // namespace mupdf
