#pragma once
// Small PDF files made by the tests themselves, and checks with qpdf and poppler.

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/core/Bytes.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace pdftest {

// A classic PDF of the given objects (object i + 1 is objects[i], written without "obj"/"endobj"), with a
// correct cross-reference table. The trailer gets /Size, /Root 1 0 R and the extra entries.
core::Bytes buildPdf(const std::vector<std::string>& objects, const std::string& trailerExtras = "");

// The same, with every object qpdf can pack put into object streams behind a cross-reference stream
// (`qpdf --object-streams=generate`). Empty when qpdf fails.
core::Bytes buildPackedPdf(const std::vector<std::string>& objects, const std::string& trailerExtras = "");

// A document whose pages have the given media boxes (width x height, origin 0 0), written and opened again
// so that it has opened bytes to append to.
std::shared_ptr<pdf::Document> documentWithPageSizes(const std::vector<std::pair<int, int>>& sizes);

// One page with a text note, a square with a popup, and a text field "Name" with two widgets (one per page)
// plus a check box "Agree" on page 1. Two pages of 300 x 400 and 500 x 600.
core::Bytes annotatedFormPdf();

// Width and height of a box.
std::pair<float, float> sizeOf(const gfx::Rect& box);

struct Check {
  bool passed = false;
  std::string output;
};
// `qpdf --check` on the bytes (with a password when given).
Check qpdfCheck(const core::Bytes& bytes, const std::string& password = "");
// Text of the whole file through pdftotext (poppler), empty on failure.
std::string popplerText(const core::Bytes& bytes, const std::string& password = "");

bool startsWith(const core::Bytes& bytes, core::ByteView prefix);

}  // namespace pdftest
