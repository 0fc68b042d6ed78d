#pragma once
// One incremental update to follow a file's original bytes: the new and rewritten objects in ascending
// number, then a classic cross-reference section or a cross-reference stream (whichever the file's newest
// section is), and the trailer that chains to the previous section.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "document/UpdateFormat.h"
#include "objects/PDFGraph.h"

namespace document {

// An offset or generation that the cross-reference row format cannot hold. The update is not written, so
// the caller falls back instead of saving a file whose rows point elsewhere.
class UpdateFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The trailer's keys without "<<" and ">>": /Size, /Root, /Prev, then /Encrypt, /Info and /ID as the
// newest section had them.
std::string trailerEntries(const objects::PDFGraph& graph, std::int64_t size);

// The bytes that follow `original` in the saved file, its offsets counted from the original's first byte:
// the original is not copied. Throws UpdateFormatError when an offset or generation does not fit its row.
Bytes incrementalUpdate(ByteView original, const NewObjectTable& table, const objects::PDFGraph& graph);

}  // namespace document
