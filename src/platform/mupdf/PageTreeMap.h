#pragma once
// Keeps a document's page tree mapped for a scope. Without the map every page lookup by index (and every
// index lookup by page) walks /Kids from the top, so going through all pages of a long, flat tree is
// quadratic. Maps nest; the tree must not change while one is held.

extern "C" {
#include <mupdf/pdf.h>
}

namespace mupdf {

class PageTreeMap {
 public:
  // A tree MuPDF cannot map (a damaged one) stays unmapped: lookups still work, only slower.
  explicit PageTreeMap(pdf_document* doc);
  ~PageTreeMap();
  PageTreeMap(const PageTreeMap&) = delete;
  PageTreeMap& operator=(const PageTreeMap&) = delete;

 private:
  pdf_document* doc_;  // null when not mapped
};

}  // namespace mupdf
