#pragma once
// One incremental update that carries a live document's changes, appended to the bytes it was opened from.
//
// MuPDF 1.21 damages the second of two incremental saves of one open document, so the live document is
// never saved itself: a fresh document is opened from the original bytes, every object the live document
// changed since opening is copied into it under the same number, and that fresh document writes the update.
// The live document stays as it was, and any number of saves in a row each give a valid file, the same
// bytes each time. A document without edits gives back the original as it is.

#include <string>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"

namespace pdf {

// `password` unlocks the original when it is encrypted (the update is encrypted the same way).
// Throws mupdf::Error when the original cannot take an update (MuPDF had to repair it).
core::Bytes writeIncrementalUpdate(pdf_document* live, core::ByteView original, const std::string& password);

}  // namespace pdf
