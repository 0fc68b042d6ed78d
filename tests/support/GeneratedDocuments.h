#pragma once
// Large documents generated for benchmarks. Kept free of GoogleTest, like PdfFromObjects.h.

#include "platform/core/Bytes.h"

namespace testsupport {

inline constexpr int kGeneratedPageCount = 2000;

// A classic file with one flat page tree of 2,000 Letter pages and a short text stream per page. Written
// once per process; also left in the temporary folder (its path printed once) so that other tools can be
// timed on it.
const core::Bytes& twoThousandPageFile();

// The same kind of file with any number of pages ("Page 1" ... "Page N"), made anew on every call.
core::Bytes generatedPageFile(int pageCount);

}  // namespace testsupport
