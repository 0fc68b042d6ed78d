#include "platform/mupdf/XRefRepair.h"

#include <cstring>

// MuPDF runs these steps itself while opening a file whose cross-reference data fails to read; the index
// cache reset below is the part that touches its internals.
static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "rebuildXRef follows MuPDF 1.21's own repair sequence: check pdf_init_document on any upgrade");

namespace mupdf {

bool reachesPageTree(fz_context* ctx, pdf_document* doc) {
  return pdf_is_dict(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"));
}

void rebuildXRef(fz_context* ctx, pdf_document* doc) {
  // After the scan every object is in the one repaired section, which index 0 names.
  if (doc->xref_index) std::memset(doc->xref_index, 0, sizeof(int) * size_t(doc->max_xref_len));
  pdf_repair_xref(ctx, doc);
  pdf_repair_obj_stms(ctx, doc);
  pdf_repair_trailer(ctx, doc);
}

}  // namespace mupdf
