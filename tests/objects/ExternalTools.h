#pragma once
// The object layer's tests use qpdf to make encrypted and object-stream files at test time, and to
// read back what the layer appends.

#include <optional>
#include <string>
#include <vector>

#include "objects/PDFGraph.h"

namespace objects::testing {

// `qpdf OPTIONS in out` over the bytes; nothing when qpdf fails or is missing.
std::optional<core::Bytes> qpdfRewrite(const core::Bytes& input, const std::vector<std::string>& options);

// Runs qpdf with the arguments and the bytes as the file (written to a temporary file named last);
// gives standard output, nothing when qpdf fails.
std::optional<std::string> qpdfShow(const core::Bytes& file, const std::vector<std::string>& arguments);

// The original bytes followed by one incremental update of the given objects (number -> the bytes
// between "N 0 obj" and "endobj"), a classic table and a trailer that carries the graph's facts.
core::Bytes appendUpdate(const PDFGraph& graph, const std::vector<std::pair<std::int64_t, core::Bytes>>& objects);

}  // namespace objects::testing
