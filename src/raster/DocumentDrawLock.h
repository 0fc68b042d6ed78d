// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The draw lock of a document read on another thread. Every fetch of a page, read of a page dictionary or
// content stream, and drawing of a page holds it, on whichever thread that runs: the render queue, its band
// workers, the page-drawing threads.
//
// Such a document is a pdf::Reader, and the reader's own mutex is its draw lock: withDocument() and the
// reader's other calls already take it, and lock() gives it to callers that read several things in one go.
// Since each reader carries its own lock from its creation on, no process-wide table of locks (nor a guard
// around one) is needed, and two readers of the same bytes (a snapshot's document and its worker copy) are
// drawn in parallel.

#include <mutex>

#include "platform/pdf/Reader.h"

namespace raster {

inline std::mutex& documentDrawLock(const pdf::Reader& document) {
  return document.lock();
}

}  // namespace raster
