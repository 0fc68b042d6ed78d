#pragma once
// A pdf_document written out as file bytes.

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"

namespace mupdf {

// Writes the document with the options given, after `start` when it is not empty. An incremental update
// needs `start` to be the bytes the document was opened from: MuPDF seeks back into them while it writes.
core::Bytes writeDocumentBytes(pdf_document* doc, const pdf_write_options& options, core::ByteView start = {});

}  // namespace mupdf
