#include "platform/pdf/OpenBytes.h"

#include "platform/mupdf/Guard.h"

namespace pdf {

OpenedPdf openPdfBytes(core::ByteView bytes) {
  OpenedPdf opened;
  opened.bytes = mupdf::BufferRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size()); }));
  fz_buffer* data = opened.bytes.get();
  // The document keeps its own reference to the stream.
  auto stream = mupdf::StreamRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_open_buffer(ctx, data); }));
  fz_stream* file = stream.get();
  opened.document = mupdf::guarded([&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, file); });
  return opened;
}

mupdf::DocumentRef openPdfWithPassword(core::ByteView bytes, const std::string& password) {
  auto document = mupdf::DocumentRef::adopt(&openPdfBytes(bytes).document->super);
  pdf_document* doc = pdfOf(document);
  mupdf::guarded([&](fz_context* ctx) {
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password.c_str()))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the password does not open the document");
  });
  return document;
}

}  // namespace pdf
