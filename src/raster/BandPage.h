// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The page content the coverage bands draw: recorded once per render from the snapshot's document, under
// its draw lock, and then drawn by every band on any thread without a lock.

#include <cstdint>
#include <optional>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "raster/CancelFlag.h"

namespace pdf {
class Reader;
}

namespace raster::PageRasterizer {

struct BandPage {
  mupdf::DisplayListRef contents;  // page user space, unclipped
  gfx::Rect cropBox;               // page user space
  // What is painted over the page (annotation marks, replayed widgets, name operations), page user space;
  // null when nothing is. Drawn after the contents and not clipped to the crop box (BandOverlays.h).
  mupdf::DisplayListRef overlays;
};

// Page `pageNumber` (1-based) of the document; nothing when there is no such page, it cannot be read, or
// `cancel` (when given) was set: a page whose contents take minutes to record stops at once.
std::optional<BandPage> recordBandPage(const pdf::Reader& document, std::int64_t pageNumber,
                                       const CancelFlag* cancel = nullptr);
// Whether the document has page `pageNumber` (1-based).
bool hasPage(const pdf::Reader& document, std::int64_t pageNumber);

// The samples a band may draw the page on: those whose centres lie inside its crop box, inside `rect`
// widened by 8 points on every side, and inside the image of `samples` (sample space). Band pixmaps are
// windows onto these samples: a clip mask over a whole band would cost more than drawing it.
fz_irect bandPageClip(const BandPage& page, const gfx::Rect& rect, const fz_matrix& userToSamples,
                      const fz_rect& samples);

// The page's content, for the sample area `bandSamples` (drawn clipped by the device's target). MuPDF stops
// early once the cookie (when given) is aborted.
void drawBandPage(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples, const BandPage& page,
                  fz_cookie* cookie = nullptr);

}  // namespace raster::PageRasterizer
