// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Draws a page that has a palette one byte a sample: every solid colour becomes its palette index, painted
// by a draw device over one-byte grey samples.

#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/RelayDevice.h"
#include "raster/CentreSampleFill.h"
#include "raster/GlyphStamps.h"
#include "raster/PagePalette.h"

namespace raster::PageRasterizer {

// Passes the calls on to `target` (a draw device over a grey pixmap without alpha), each solid colour
// replaced by its index. A call the palette cannot stand for (a colour it lacks, translucency, text that was
// not outlined, images, shadings, groups, masks, tiles) is noted in `missed`: the band must then be drawn
// in full colour. Call inside mupdf::guarded; the palette and `missed` must outlive the device.
fz_device* newIndexedColourDevice(fz_context* ctx, fz_device* target, const PagePalette& palette, bool* missed);

// The same, for a target that fills by sample centres (antialiasing level 9) over the whole of `samples`
// (its pixmap, without a transform of its own): fills of lines outside any clip are written there directly,
// the same samples for less work. With `stamps` (which must outlive the device), glyphs of such fills are
// stamped from their masks.
fz_device* newIndexedColourDevice(fz_context* ctx, fz_device* target, const PagePalette& palette, bool* missed,
                                  const CentreSampleTarget& samples, GlyphStamps* stamps = nullptr);

// How a device made with a CentreSampleTarget takes opaque glyph fills from a relay in front of it: their lines
// written into its samples as its own fills of lines are, with no path between, and their glyphs stamped when
// it has stamps. None (`begin` null) for a device made without one.
gfx::LineFill directLineFill(fz_device* indexedDevice);

// The grey value that a draw device over one-byte grey samples paints as `index`.
float indexGrey(std::uint8_t index);

}  // namespace raster::PageRasterizer
