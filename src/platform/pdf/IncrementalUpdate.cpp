#include "platform/pdf/IncrementalUpdate.h"

#include "platform/mupdf/DocumentBytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "platform/pdf/ObjectCopier.h"
#include "platform/pdf/OpenBytes.h"

namespace pdf {

namespace {

mupdf::DocumentRef openOriginal(core::ByteView original, const std::string& password) {
  auto document = openPdfWithPassword(original, password);
  pdf_document* doc = pdfOf(document);
  mupdf::guarded([&](fz_context* ctx) {
    if (!pdf_can_be_saved_incrementally(ctx, doc))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the original was repaired and cannot take an incremental update");
  });
  return document;
}

bool isFree(fz_context* ctx, pdf_document* doc, int number) {
  const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, number);
  return !entry || entry->type == 0 || entry->type == 'f';
}

// The trailer entries an edit can change: a new /Info, or a new catalogue.
void copyTrailerEntries(ObjectCopier& copier, pdf_document* live, pdf_document* fresh) {
  for (pdf_obj* key : {PDF_NAME(Info), PDF_NAME(Root)}) {
    pdf_obj* value = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, live), key); });
    if (!value) continue;
    auto copied = copier.copy(value);
    pdf_obj* item = copied.get();
    if (item) mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, pdf_trailer(ctx, fresh), key, item); });
  }
}

}  // namespace

core::Bytes writeIncrementalUpdate(pdf_document* live, core::ByteView original, const std::string& password) {
  auto freshDocument = openOriginal(original, password);
  pdf_document* fresh = pdfOf(freshDocument);

  const int length = mupdf::guarded([&](fz_context* ctx) {
    const int n = pdf_xref_len(ctx, live);
    while (pdf_xref_len(ctx, fresh) < n) pdf_create_object(ctx, fresh);
    return n;
  });
  ObjectCopier copier(live, fresh, ObjectCopier::Numbering::mirror);
  for (int number = 1; number < length; ++number) {
    if (!mupdf::guarded([&](fz_context* ctx) { return pdf_xref_is_incremental(ctx, live, number); })) continue;
    if (mupdf::guarded([&](fz_context* ctx) { return isFree(ctx, live, number); }))
      mupdf::guarded([&](fz_context* ctx) { pdf_delete_object(ctx, fresh, number); });
    else
      copier.copyObject(number, number);
  }
  copyTrailerEntries(copier, live, fresh);

  pdf_write_options options = pdf_default_write_options;
  options.do_incremental = 1;
  options.do_encrypt = PDF_ENCRYPT_KEEP;
  return mupdf::writeDocumentBytes(fresh, options, original);
}

}  // namespace pdf
