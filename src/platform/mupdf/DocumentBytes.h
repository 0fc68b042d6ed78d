#pragma once
// A pdf_document written out as file bytes.

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"

namespace mupdf {

// Writes the document with the options given, after `start` when it is not empty. An incremental update
// needs `start` to be the bytes the document was opened from: MuPDF seeks back into them while it writes.
// Wipes the passwords a copy of write options holds when it goes, however the write ends.
struct WipedWritePasswords {
  pdf_write_options& options;
  ~WipedWritePasswords();
};

core::Bytes writeDocumentBytes(pdf_document* doc, const pdf_write_options& options, core::ByteView start = {});

}  // namespace mupdf
