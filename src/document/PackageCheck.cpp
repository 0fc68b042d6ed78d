/*
 * Opens the bytes in memory with MuPDF and turns a mupdf::Error at any step into a plain false.
 */
#include "document/PackageCheck.h"

#include <mupdf/pdf.h>

#include "platform/mupdf/Guard.h"

namespace document {

bool opensCleanlyWithPages(core::ByteView bytes) {
  if (bytes.empty()) return false;
  try {
    // The stream reads the caller's buffer without copying it, so both handles are dropped before
    // returning.
    fz_stream* stream = mupdf::guarded(
        [&](fz_context* ctx) { return fz_open_memory(ctx, bytes.data(), bytes.size()); });
    pdf_document* doc = nullptr;
    try {
      doc = mupdf::guarded([&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, stream); });
    } catch (const mupdf::Error&) {
      mupdf::guarded([&](fz_context* ctx) { fz_drop_stream(ctx, stream); });
      return false;
    }
    bool clean = false;
    try {
      clean = mupdf::guarded([&](fz_context* ctx) {
        // Counting loads objects and can itself start a repair, so the repair flag is read
        // afterwards.
        const int pages = pdf_count_pages(ctx, doc);
        return pages > 0 && !pdf_was_repaired(ctx, doc);
      });
    } catch (const mupdf::Error&) {
      // Caught here so that the drops below still run.
      clean = false;
    }
    mupdf::guarded([&](fz_context* ctx) {
      pdf_drop_document(ctx, doc);
      fz_drop_stream(ctx, stream);
    });
    return clean;
  } catch (const mupdf::Error&) {
    return false;
  }
}

}  // namespace document
