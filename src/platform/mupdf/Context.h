#pragma once
// MuPDF contexts: one root context with real locks, and one clone of it per thread that uses MuPDF.
// MuPDF's own error and warning output goes to our log.

extern "C" {
#include <mupdf/fitz.h>
}

namespace mupdf {

// The root context, made on first use (thread-safe). Only used to clone from.
fz_context* rootContext();

// The calling thread's own context, cloned from the root on first use and dropped when the thread ends.
fz_context* context();

}  // namespace mupdf
