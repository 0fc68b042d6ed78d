#pragma once
// A page tree that cannot be walked as it claims (a /Count that is wrong, a kid that is missing or not a
// page, a node that lists an ancestor again, nodes nested deeper than any real tree) is replaced by one
// flat node of the pages that can be reached, in their order, each page holding what it inherited. MuPDF
// would otherwise trust the root's /Count and fail on every lookup past the real pages; qpdf and MuPDF's
// own tools show the reachable pages, and so do we. A sound tree is left exactly as it is.

#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

namespace mupdf {

// The object numbers of the reachable pages in page order (a page written into /Kids directly, which no
// sound file does, is listed by the number of the object that holds it).
struct PageObjects {
  std::vector<int> numbers;
  bool allIndirect = true;  // every page is an object of its own
};

struct PageTreeCheck {
  bool repaired = false;
  int pages = 0;  // reachable pages, now the tree's /Count
  PageObjects pageObjects;  // the pages, as the tree is after the check
};

// Walks the tree from the catalogue's /Pages and repairs it when it is not sound. Throws mupdf::Error
// when the document has no page tree at all or MuPDF fails while rewriting it.
PageTreeCheck repairPageTree(pdf_document* doc);

// The pages of a tree, walked once from the top as the repair walks it, without changing anything. Throws
// mupdf::Error when the document has no page tree.
PageObjects reachablePageObjects(pdf_document* doc);

}  // namespace mupdf
