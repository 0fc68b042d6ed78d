#include "platform/mupdf/PageTreeMap.h"

#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"

namespace mupdf {

PageTreeMap::PageTreeMap(pdf_document* doc) : doc_(doc) {
  try {
    guarded([&](fz_context* ctx) { pdf_load_page_tree(ctx, doc_); });
  } catch (const Error& error) {
    qCDebug(lcDocument, "the page tree is looked up without a map: %s", error.what());
    doc_ = nullptr;
  }
}

PageTreeMap::~PageTreeMap() {
  if (!doc_) return;
  try {
    guarded([&](fz_context* ctx) { pdf_drop_page_tree(ctx, doc_); });
  } catch (const Error&) {
    // Only frees memory.
  }
}

}  // namespace mupdf
