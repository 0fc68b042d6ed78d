// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Where a band is drawn. Sample space is the whole page image at 8 x 8 samples per pixel, y down from its top
// row; each band's pixmap sits at its first sample row in that space, so one transform serves every band and
// a band only moves its pixmap.

#include <cstddef>
#include <cstdint>
#include <functional>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"

namespace gfx {
class GlyphOutlineCache;
}

namespace raster::PageRasterizer {

// Page user space (y up) to sample space for `rect` drawn as width x height pixels, with the samples shifted
// right and down by 0.16 sample so that edges on whole pixels fall clear of sample centres.
fz_matrix userToSamples(const gfx::Rect& rect, std::int64_t width, std::int64_t height);

// The samples whose centres lie inside `samples` (sample space), as MuPDF's aliased rasteriser fills them.
fz_irect samplesWithCentresIn(const fz_rect& samples);

// How a band holds its samples: RGBA in full colour, or one byte of palette index each.
enum class SampleFormat { rgba, indexed };

inline constexpr std::size_t sampleBytes(SampleFormat format) { return format == SampleFormat::rgba ? 4 : 1; }

// A pixmap over the samples `window` (sample space) of a buffer whose first row is sample row `bufferTop`,
// `stride` bytes a row: RGBA, or grey without alpha for indices. A drawing into it is clipped to the window
// without a clip mask. Call inside mupdf::guarded; the buffer must hold the window and outlive the pixmap.
fz_pixmap* newBandPixmap(fz_context* ctx, std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop,
                         const fz_irect& window, SampleFormat format = SampleFormat::rgba);

class PagePalette;

// Draws into the samples `window` (not empty) of such a buffer, over what is there: `draw` is handed the
// device, which outlines glyphs and drops those wholly outside the window, and the window's area. Indices go
// through the palette's indexed device. False when the palette could not stand for a drawing call: the band
// is then wrong. MuPDF's errors come out as mupdf::Error.
bool drawBandSamples(std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop, const fz_irect& window,
                     SampleFormat format, const PagePalette* palette,
                     const std::function<void(fz_device* device, const fz_rect& samples)>& draw);
class GlyphMaskStore;

// How a band that draws several windows treats glyphs: those wholly outside `area` (sample space) are
// dropped rather than those outside the window, for a window that reaches past the rows the band keeps;
// their outlines are taken once for all the windows into `outlines`. With `masks`, glyphs of opaque text
// fills drawn one byte a sample by sample centres are stamped from masks kept there for a grid of `grid` x
// `grid` samples a pixel.
struct BandGlyphs {
  fz_rect area = fz_infinite_rect;
  gfx::GlyphOutlineCache* outlines = nullptr;
  GlyphMaskStore* masks = nullptr;
  std::int32_t grid = 0;
};

// The same, with glyphs as `glyphs` says.
bool drawBandSamples(std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop, const fz_irect& window,
                     SampleFormat format, const PagePalette* palette, const BandGlyphs& glyphs,
                     const std::function<void(fz_device* device, const fz_rect& samples)>& draw);

}  // namespace raster::PageRasterizer
