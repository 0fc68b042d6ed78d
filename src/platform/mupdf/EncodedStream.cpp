/*
 * Copies encoded bytes into a temporary buffer and adds them as a stream object, dropping the
 * buffer whether or not that succeeds.
 */
#include "platform/mupdf/EncodedStream.h"

namespace mupdf {

pdf_obj* addEncodedStream(fz_context* ctx, pdf_document* doc, pdf_obj* dictionary, core::ByteView encoded) {
  fz_buffer* data = fz_new_buffer_from_copied_data(ctx, encoded.data(), encoded.size());
  pdf_obj* added = nullptr;
  // The final 1 says the data is already compressed.
  fz_try(ctx) added = pdf_add_stream(ctx, doc, data, dictionary, 1);
  fz_always(ctx) fz_drop_buffer(ctx, data);
  fz_catch(ctx) fz_rethrow(ctx);
  return added;
}

}  // namespace mupdf
