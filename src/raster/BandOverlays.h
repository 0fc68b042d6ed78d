// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// What a matched render paints over the page: the snapshot's annotation marks, replayed widget appearances
// and name draw operations, in that order. They are recorded once per render on the render's thread, with
// its font-owner scope in effect, so that the band workers, the ink areas, the palette and the glyph pass's
// reference all draw the same thing without looking fonts up again. Unlike the page, they are limited only
// by the image: a mark may reach past the crop box.


extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/mupdf/Handles.h"
#include "raster/BandPage.h"
#include "raster/RasterSnapshots.h"

namespace raster::PageRasterizer {

// Null when the snapshot paints nothing over its page. An item that cannot be drawn is left out and logged;
// the others are kept. Call on the render's thread, inside no fz_try.
mupdf::DisplayListRef recordOverlays(const RasterPageSnapshot& snapshot);

// The samples overlays may be drawn on: those whose centres lie inside the image of `samples` (sample space).
fz_irect bandOverlayClip(const fz_rect& samples);

// The page's overlays (nothing when it has none), for the sample area `bandSamples`. MuPDF stops early once
// the cookie (when given) is aborted.
void drawBandOverlays(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples,
                      const BandPage& page, fz_cookie* cookie = nullptr);

}  // namespace raster::PageRasterizer
