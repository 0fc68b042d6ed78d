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

namespace pdf {
class Reader;
}

namespace raster::PageRasterizer {

struct BandPage {
  mupdf::DisplayListRef contents;  // page user space, unclipped
  gfx::Rect cropBox;               // page user space
};

// Page `pageNumber` (1-based) of the document; nothing when there is no such page or it cannot be read.
std::optional<BandPage> recordBandPage(const pdf::Reader& document, std::int64_t pageNumber);
// Whether the document has page `pageNumber` (1-based).
bool hasPage(const pdf::Reader& document, std::int64_t pageNumber);

// The page's content clipped to its crop box and to `rect` widened by 8 points on every side.
void drawBandPage(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples, const BandPage& page,
                  const gfx::Rect& rect);

}  // namespace raster::PageRasterizer
