#pragma once
// Small PDF files written by the tests from object bodies, with a classic cross-reference table.
// Kept free of GoogleTest so that the benchmarks can use it too.

#include <string>
#include <vector>

namespace testsupport {

// Object i + 1 is objectBodies[i] (the text between "N 0 obj" and "endobj"); the trailer holds /Size,
// /Root `catalog` 0 R and the extra entries as written.
std::string pdfFromObjects(const std::vector<std::string>& objectBodies, const std::string& trailerExtras = "",
                           int catalog = 1);

}  // namespace testsupport
