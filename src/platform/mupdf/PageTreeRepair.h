#pragma once
// A page tree that cannot be walked as it claims (a /Count that is wrong, a kid that is missing or not a
// page, a node that lists an ancestor again, nodes nested deeper than any real tree) is replaced by one
// flat node of the pages that can be reached, in their order, each page holding what it inherited. MuPDF
// would otherwise trust the root's /Count and fail on every lookup past the real pages; qpdf and MuPDF's
// own tools show the reachable pages, and so do we. A sound tree is left exactly as it is.

extern "C" {
#include <mupdf/pdf.h>
}

namespace mupdf {

struct PageTreeCheck {
  bool repaired = false;
  int pages = 0;  // reachable pages, now the tree's /Count
};

// Walks the tree from the catalogue's /Pages and repairs it when it is not sound. Throws mupdf::Error
// when the document has no page tree at all or MuPDF fails while rewriting it.
PageTreeCheck repairPageTree(pdf_document* doc);

}  // namespace mupdf
