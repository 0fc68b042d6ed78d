/*
 * Serialises a PDF document into a buffer, through an output that can seek, and returns the bytes
 * as a copy. A document that would emit an empty name is sent round once more with spaced output,
 * using a copy of the options whose passwords are wiped afterwards.
 */
#include "platform/mupdf/DocumentBytes.h"

#include "platform/core/SecretWipe.h"
#include "platform/mupdf/BufferOutput.h"
#include "platform/mupdf/EmptyNames.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

namespace mupdf {

WipedWritePasswords::~WipedWritePasswords() {
  core::wipe(options.opwd_utf8, sizeof options.opwd_utf8);
  core::wipe(options.upwd_utf8, sizeof options.upwd_utf8);
}

core::Bytes writeDocumentBytes(pdf_document* doc, const pdf_write_options& options, core::ByteView start) {
  // The nested call has do_pretty set, so it skips this branch and the recursion ends after one
  // step.
  if (!options.do_pretty && writesEmptyName(doc, options.do_incremental)) {
    pdf_write_options spaced = options;
    spaced.do_pretty = 1;
    WipedWritePasswords wipe{spaced};  // the copy holds the passwords too
    return writeDocumentBytes(doc, spaced, start);
  }
  auto buffer = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_buffer* b = fz_new_buffer(ctx, start.size() + 64 * 1024);
    fz_try(ctx) {
      if (!start.empty()) fz_append_data(ctx, b, start.data(), start.size());
    }
    fz_catch(ctx) {
      fz_drop_buffer(ctx, b);
      fz_rethrow(ctx);
    }
    return b;
  }));
  fz_buffer* target = buffer.get();
  mupdf::guarded([&](fz_context* ctx) {
    fz_output* out = newBufferFileOutput(ctx, target);
    fz_try(ctx) {
      pdf_write_document(ctx, doc, out, &options);
      // Closing flushes what the output still holds, so it must come before the buffer is read; it
      // can throw, hence its place inside the try.
      fz_close_output(ctx, out);
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx) fz_rethrow(ctx);
  });
  return core::Bytes(target->data, target->data + target->len);
}

}  // namespace mupdf
