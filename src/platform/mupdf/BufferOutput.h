#pragma once
// A MuPDF output over a growable buffer that behaves like a file: it can seek, tell, truncate and be read
// back as a stream, which MuPDF's incremental writer needs.

extern "C" {
#include <mupdf/fitz.h>
}

namespace mupdf {

// Writes start at the end of what the buffer holds. Keeps its own reference to the buffer.
// Call inside mupdf::guarded; close the output before reading the buffer.
fz_output* newBufferFileOutput(fz_context* ctx, fz_buffer* buffer);

}  // namespace mupdf
