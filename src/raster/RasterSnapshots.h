#pragma once
// What a background render gets of a document and a page: immutable copies made on the main thread and then
// only read, from the raster queue and the rasteriser's band workers.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"
#include "raster/RasterWorkerGate.h"

namespace pdf {
class Reader;
}

namespace raster {

struct RasterDocumentSnapshot {
  std::shared_ptr<pdf::Reader> pdf;        // opened from `bytes`
  std::shared_ptr<pdf::Reader> workerPDF;  // a second copy for a second band worker; only for large renders
  std::shared_ptr<RasterWorkerGate> workerGate;
  std::shared_ptr<const core::Bytes> bytes;
  std::uint64_t generation = 0;          // the document's raster revision the copy was made at
  std::optional<core::Uuid> fontOwner;   // the live document's identity, for font lookups while drawing
};

// One page to render.
struct RasterPageSnapshot {
  std::shared_ptr<const RasterDocumentSnapshot> document;
  std::int64_t pageNumber = 0;  // 1-based, in the snapshot's documents
  gfx::Rect bounds;             // the page's box in the display box used, page space
  double pixelsPerPoint = 1;
};

}  // namespace raster
