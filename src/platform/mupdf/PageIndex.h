#pragma once
// Where each page of one revision of a page tree is: the page object at an index and the index of a page
// object, both without walking /Kids. MuPDF looks a page up by walking the tree from the top every time,
// so going through all pages of a long, flat tree one lookup at a time is quadratic; an index is made by
// one walk (the one that checks the tree at opening, or a fresh one after the tree changed) and answers
// every lookup of that revision. It is a value: it never changes, and it is wrong as soon as the tree is.

#include <span>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/mupdf/PageTreeRepair.h"

namespace mupdf {

class PageIndex {
 public:
  PageIndex() = default;
  explicit PageIndex(PageObjects pages);
  // Walks the tree of `doc` once. Throws mupdf::Error when it has no page tree.
  static PageIndex read(pdf_document* doc);

  int count() const { return int(numbers_.size()); }
  // The page's object number; 0 when the index is out of range.
  int objectNumber(int index) const;
  // The index of the page with this object number; -1 when no page of the tree is that object.
  int indexOf(int objectNumber) const;
  std::span<const int> objectNumbers() const { return numbers_; }

  // The page dictionary at an index, borrowed from the document's object cache; nullptr when out of range.
  pdf_obj* pageObject(pdf_document* doc, int index) const;
  // Loads the page at an index as pdf_load_page does (the same page comes back while it is loaded), with
  // this index standing in for MuPDF's own page lookups meanwhile. The caller drops the page.
  pdf_page* loadPage(pdf_document* doc, int index) const;

 private:
  std::vector<int> numbers_;  // by page index
  std::vector<pdf_rev_page_map> byObject_;  // sorted by object number, as MuPDF keeps its reverse map
  bool allIndirect_ = true;
};

}  // namespace mupdf
