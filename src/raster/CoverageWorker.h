// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// A band worker of the coverage step: claims bands until none is left or the render failed, draws each
// band's page content without antialiasing into its own sample buffer, and reduces the band's rows into the
// output. Failures and cancellation are reported through the cursor; nothing is thrown.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/core/Uuid.h"
#include "raster/CancelFlag.h"
#include "raster/CoverageCursor.h"
#include "raster/DarkestSample.h"
#include "raster/InkAreas.h"
#include "raster/PagePalette.h"

namespace gfx {
class GlyphOutlineCache;
}

namespace raster::PageRasterizer {

class GlyphMaskStore;

// Draws the page into `device` under `userToSamples`; `bandSamples` is the band's area in sample space, for
// culling; MuPDF stops early once the cookie (when given) is aborted. Runs on the worker's thread; MuPDF's
// errors come out as mupdf::Error.
using BandDrawer = std::function<void(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples,
                                      fz_cookie* cookie)>;

struct CoverageJob {
  const CancelFlag* cancelFlag = nullptr;
  CoverageCursor* cursor = nullptr;
  std::int64_t bandRows = 0;
  std::int64_t width = 0;   // output pixels
  std::int64_t height = 0;
  std::vector<std::uint8_t*> bandBuffers;  // one per worker, each of the plan's band bytes
  std::size_t sampleRowBytes = 0;
  fz_matrix userToSamples{};
  fz_irect clip{};  // the samples the page may be drawn on (BandPage's clip)
  BandDrawer drawer;
  // What is painted over the page, drawn after it on the samples `overlayClip`; empty: nothing.
  BandDrawer overlayDrawer;
  fz_irect overlayClip = fz_empty_irect;
  std::optional<core::Uuid> fontOwner;  // named on the worker's thread while it draws
  std::uint8_t* output = nullptr;  // width x height RGBA pixels, rows packed, written by the bands' workers
  // Where the page can leave ink: only those pixels' samples are cleared, drawn and reduced. Nothing: every
  // sample of every band is.
  const InkAreas* ink = nullptr;
  // The page's colours when they fit one byte a sample: bands are then drawn as palette indices. Nothing:
  // in full colour.
  const PagePalette* palette = nullptr;
  // The palette's cells when it has so few colours that they are looked up; nothing: worked out per cell.
  const IndexedCells* cells = nullptr;
  // The glyph outlines and placements of this render, shared by its workers: the same in every band.
  gfx::GlyphOutlineCache* outlines = nullptr;
  // The glyph masks of this render, shared by its workers; nothing: glyphs are drawn from their outlines.
  GlyphMaskStore* masks = nullptr;
};

void coverageWorker(std::size_t index, const CoverageJob& job);

}  // namespace raster::PageRasterizer
