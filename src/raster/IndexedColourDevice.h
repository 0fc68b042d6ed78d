#pragma once
// Draws a page that has a palette one byte a sample: every solid colour becomes its palette index, painted
// by a draw device over one-byte grey samples.

#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

#include "raster/PagePalette.h"

namespace raster::PageRasterizer {

// Passes the calls on to `target` (a draw device over a grey pixmap without alpha), each solid colour
// replaced by its index. A call the palette cannot stand for (a colour it lacks, translucency, text that was
// not outlined, images, shadings, groups, masks, tiles) is noted in `missed`: the band must then be drawn
// in full colour. Call inside mupdf::guarded; the palette and `missed` must outlive the device.
fz_device* newIndexedColourDevice(fz_context* ctx, fz_device* target, const PagePalette& palette, bool* missed);

// The grey value that a draw device over one-byte grey samples paints as `index`.
float indexGrey(std::uint8_t index);

}  // namespace raster::PageRasterizer
