#pragma once
// MuPDF contexts: one root context with real locks, and one clone of it per thread that uses MuPDF.
// MuPDF's own error and warning output goes to our log. Workers that would otherwise queue on the locks every
// clone shares (FreeType's, taken for each glyph) borrow a separate root of their own.

extern "C" {
#include <mupdf/fitz.h>
}

namespace mupdf {

namespace detail {
struct PooledRoot;
}

// The root context, made on first use (thread-safe). Only used to clone from.
fz_context* rootContext();

// The calling thread's own context, cloned from the root on first use and dropped when the thread ends;
// while the thread holds a SeparateRoot, that one.
fz_context* context();

// Lends the calling thread a root context of its own (its own fonts, FreeType library and store, and no
// locks: only the holder may use it, and it must not be cloned for another thread), taken from a small pool
// that keeps them for the life of the process. While it is held, context() and everything built on it use
// it. Whatever it makes must be dropped before it is returned, and nothing may pass between it and other
// contexts but plain memory that outlives it (fz_open_memory over bytes, never a kept fz_buffer: reference
// counts are guarded by each root's own lock, and this one has none).
class SeparateRoot {
 public:
  SeparateRoot();
  ~SeparateRoot();
  SeparateRoot(const SeparateRoot&) = delete;
  SeparateRoot& operator=(const SeparateRoot&) = delete;

 private:
  detail::PooledRoot* root_;
  fz_context* previous_;
};

}  // namespace mupdf
