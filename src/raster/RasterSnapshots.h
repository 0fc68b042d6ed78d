#pragma once
// What a background render gets of a document and a page: immutable copies made on the main thread and then
// only read, from the raster queue and the rasteriser's band workers.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "forms/NameDrawOp.h"
#include "forms/ReplayPlacements.h"
#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "platform/pdf/PageBoxes.h"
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

// A widget whose own appearance stream the program replays as text runs.
struct RasterReplay {
  gfx::Rect bounds;  // the widget's rectangle, page space
  forms::AppearanceReplay::Placement placement;
};

// An annotation drawn as the platform draws it: its appearance recorded on the main thread as a display list
// in page space, so that render threads never touch the live annotation.
struct RasterAnnotationMark {
  mupdf::DisplayListRef appearance;
  gfx::Rect bounds;  // the annotation's rectangle, page space
  pdf::Box displayBox = pdf::Box::media;
};

// One page to render.
struct RasterPageSnapshot {
  std::shared_ptr<const RasterDocumentSnapshot> document;
  std::int64_t pageNumber = 0;  // 1-based, in the snapshot's documents
  gfx::Rect bounds;             // the page's box in the display box used, page space
  double pixelsPerPoint = 1;
  // What is painted over the page, sorted so that a field's value shows once: replayed widget appearances,
  // the other displayable annotations, and the name draw operations left to paint.
  std::vector<RasterReplay> replays;
  std::vector<RasterAnnotationMark> annotationMarks;
  std::vector<forms::NameDrawOp> ops;
};

}  // namespace raster
