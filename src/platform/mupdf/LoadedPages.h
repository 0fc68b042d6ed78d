#pragma once
// MuPDF keeps an index in each loaded page (fz_page::number) and leaves it stale when pages move, are
// deleted or inserted. Setting it touches MuPDF's internals, so it happens here only, for the one MuPDF
// version whose layout this was written against.

#include <functional>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace mupdf {

// Stores, for every page of `doc` that MuPDF holds loaded, the index `indexOf(page, currentIndex)` returns
// (-1: no longer in the document). `indexOf` runs outside any guarded call and may use them.
void renumberLoadedPages(pdf_document* doc, const std::function<int(pdf_page* page, int currentIndex)>& indexOf);

}  // namespace mupdf
