#pragma once
// Opening PDF bytes with MuPDF, reading from a buffer that holds them: a copy of the caller's bytes, the
// caller's bytes themselves, or a file read straight into it.

#include <string>

#include "platform/core/Bytes.h"
#include "platform/mupdf/Handles.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace pdf {

struct OpenedPdf {
  mupdf::BufferRef bytes;  // what MuPDF reads the file from
  pdf_document* document = nullptr;  // owned by the caller (fz_drop_document)
};

// Throws mupdf::Error when MuPDF cannot open the bytes at all.
OpenedPdf openPdfBytes(core::ByteView bytes);
// The same on the caller's bytes, read in place: they must outlive the document.
OpenedPdf openPdfInPlace(core::ByteView bytes);
// The same on a buffer MuPDF reads in place, without a copy.
OpenedPdf openPdfBuffer(mupdf::BufferRef bytes);

enum class FileRead { ok, unreadable, tooLarge, notPdf };
// Reads a whole file into one buffer, once. A file without "%PDF-" in its first bytes (the header window
// of core/InputLimits.h) or larger than the largest file the application reads is refused before the
// rest of it is read.
FileRead readPdfFile(const std::string& path, mupdf::BufferRef& bytes);

// Opens and, when it is encrypted and the empty password does not open it, unlocks with the password.
// Throws mupdf::Error when it does not open or the password does not unlock it.
mupdf::DocumentRef openPdfWithPassword(core::ByteView bytes, const std::string& password);

inline pdf_document* pdfOf(const mupdf::DocumentRef& document) {
  return reinterpret_cast<pdf_document*>(document.get());  // pdf_document starts with its fz_document
}

}  // namespace pdf
