#pragma once
// A new stream object whose data is given already encoded, as its dictionary's /Filter says (deflated font
// programs, a PNG's own rows): MuPDF stores the bytes as they are.

#include "platform/core/Bytes.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace mupdf {

// The new object's reference (the caller drops it). `dictionary` is borrowed. Call inside mupdf::guarded.
pdf_obj* addEncodedStream(fz_context* ctx, pdf_document* doc, pdf_obj* dictionary, core::ByteView encoded);

}  // namespace mupdf
