#pragma once
// Where a band is drawn. Sample space is the whole page image at 8 x 8 samples per pixel, y down from its top
// row; each band's pixmap sits at its first sample row in that space, so one transform serves every band and
// a band only moves its pixmap.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"

namespace raster::PageRasterizer {

// Page user space (y up) to sample space for `rect` drawn as width x height pixels, with the samples shifted
// right and down by 0.16 sample so that edges on whole pixels fall clear of sample centres.
fz_matrix userToSamples(const gfx::Rect& rect, std::int64_t width, std::int64_t height);

// An RGBA pixmap over `rows` sample rows of `buffer` (`stride` bytes a row, widthSamples wide) that shows
// sample rows firstRow onwards. Call inside mupdf::guarded; the buffer must outlive the pixmap.
fz_pixmap* newBandPixmap(fz_context* ctx, std::uint8_t* buffer, std::int64_t widthSamples, std::int64_t firstRow,
                         std::int64_t rows, std::size_t stride);

}  // namespace raster::PageRasterizer
