#pragma once
// Keeps a document's page tree mapped for a scope: without the map every page lookup walks /Kids from the
// top, which makes reading every page of a long file quadratic. Nothing may add, remove or move pages while
// it lives. Throws mupdf::Error when the tree cannot be mapped.

#include "platform/mupdf/Guard.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace pdf {

class PageTreeMap {
 public:
  explicit PageTreeMap(fz_document* doc) : doc_(pdf_document_from_fz_document(mupdf::context(), doc)) {
    mupdf::guarded([&](fz_context* ctx) { pdf_load_page_tree(ctx, doc_); });
  }
  ~PageTreeMap() {
    try {
      mupdf::guarded([&](fz_context* ctx) { pdf_drop_page_tree(ctx, doc_); });
    } catch (const mupdf::Error&) {
      // Only frees memory.
    }
  }
  PageTreeMap(const PageTreeMap&) = delete;
  PageTreeMap& operator=(const PageTreeMap&) = delete;

 private:
  pdf_document* doc_;
};

}  // namespace pdf
