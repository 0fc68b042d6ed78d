#pragma once
// Keeps a document's page tree mapped for a scope. Without the map every page lookup by index (and every
// index lookup by page) walks /Kids from the top, so going through all pages of a long, flat tree is
// quadratic. Maps nest; the tree must not change while one is held.
//
// MuPDF 1.21 takes a reference to a page's dictionary on every lookup through the map (its own page loads
// included) and never gives it back, so every dictionary looked up outlived its document: about 400 to
// 850 bytes a page, each time a document is closed. The outermost map counts the references each page
// dictionary has when it is made, and gives back the ones that were added while it was held beyond those
// of the pages still loaded.

#include <utility>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/mupdf/Handles.h"

namespace mupdf {

class PageTreeMap {
 public:
  // A tree MuPDF cannot map (a damaged one) stays unmapped: lookups still work, only slower.
  explicit PageTreeMap(pdf_document* doc);
  ~PageTreeMap();
  PageTreeMap(const PageTreeMap&) = delete;
  PageTreeMap& operator=(const PageTreeMap&) = delete;

 private:
  // A page dictionary (kept) and its references that loaded pages do not account for, when mapped.
  using Counted = std::pair<PdfObjRef, int>;
  void countReferences();
  void giveBackLookupReferences();

  pdf_document* doc_;  // null when not mapped
  std::vector<Counted> pages_;  // filled by the outermost map only
};

}  // namespace mupdf
