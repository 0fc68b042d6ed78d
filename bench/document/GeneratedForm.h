#pragma once
// A generated form of about 50 MB for the saving benchmarks: 1,000 pages of 50 KB content each, one text
// field "f<page>" holding "old" with its appearance per page.

#include "platform/core/Bytes.h"

namespace benchdocument {

// Catalogue 1, pages 2, form 3; then per page a page, its content stream, a text field and its appearance;
// only the first `fieldPages` pages list their field in the form (the others are plain widgets).
core::Bytes generatedForm(int pages, std::size_t contentBytes, int fieldPages);

// generatedForm(1000, 50'000, fields), made once per process.
const core::Bytes& fiftyMegabyteForm(int fields);

}  // namespace benchdocument
