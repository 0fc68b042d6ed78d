#include "raster/CoverageWorker.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "forms/FontDocumentScope.h"
#include "platform/core/Log.h"
#include "platform/gfx/AntialiasScope.h"
#include "platform/gfx/GlyphOutlineCache.h"
#include "platform/mupdf/Context.h"
#include "raster/BandTarget.h"
#include "raster/CoveragePlan.h"
#include "raster/DarkestSample.h"

namespace raster::PageRasterizer {
namespace {

// MuPDF's rule that fills each sample whose centre is inside a shape.
constexpr int kPixelCentreLevel = 9;
// Strokes thinner than one sample could fall between sample centres and vanish; one sample wide they cannot.
constexpr float kMinimumStrokeSamples = 1.0f;

class MinimumStrokeScope {
 public:
  explicit MinimumStrokeScope(fz_context* ctx)
      : ctx_(ctx), previous_(fz_graphics_min_line_width(ctx)) {
    fz_set_graphics_min_line_width(ctx_, kMinimumStrokeSamples);
  }
  ~MinimumStrokeScope() { fz_set_graphics_min_line_width(ctx_, previous_); }
  MinimumStrokeScope(const MinimumStrokeScope&) = delete;
  MinimumStrokeScope& operator=(const MinimumStrokeScope&) = delete;

 private:
  fz_context* ctx_;
  float previous_;
};

// How one band holds its samples: full colour, or palette indices when the page has a palette.
struct BandLayout {
  SampleFormat format = SampleFormat::rgba;
  std::size_t stride = 0;  // bytes of a sample row
  std::uint8_t paper = 255;  // the byte every sample starts as
};

BandLayout layoutOf(const CoverageJob& job, SampleFormat format) {
  if (format == SampleFormat::rgba) return {format, job.sampleRowBytes, 255};
  return {format, static_cast<std::size_t>(job.width * kSupersampling), 0};
}

// Draws one layer of the strip of sample rows `strip` into the buffer (whose first row is the strip's), over
// what is there, clipped to `clip`. False when the page's palette could not stand for a drawing call: the
// strip is then wrong.
//
// MuPDF's rasteriser starts an edge that crosses the top of its window at that row and steps it from there,
// and spreads its steps over the rows down to the window's bottom; images, shadings and patterns are laid
// out from the window's corner too. So a sample depends on the window it was drawn in. Windows are
// therefore strips of sample rows on a grid fixed in sample space, the same whatever the band plan, each
// drawn in full by the one band it starts in.
bool drawStripLayer(const CoverageJob& job, const BandDrawer& drawer, const fz_irect& clip, const BandLayout& layout,
                    std::uint8_t* buffer, const BandStripRows& strip, gfx::GlyphOutlineCache& outlines) {
  if (!drawer) return true;
  const fz_irect window = fz_intersect_irect(
      clip, fz_irect{0, static_cast<int>(strip.first), static_cast<int>(job.width * kSupersampling),
                     static_cast<int>(strip.end)});
  if (fz_is_empty_irect(window)) return true;
  const BandGlyphs glyphs{fz_infinite_rect, &outlines, job.masks, static_cast<std::int32_t>(kSupersampling)};
  return drawBandSamples(buffer, layout.stride, strip.first, window, layout.format, job.palette, glyphs,
                         [&](fz_device* device, const fz_rect& bandSamples) {
                           // A cancel while the band is drawn stops MuPDF at its next display list node.
                           fz_cookie cookie{};
                           const CancelFlag::CookieLink cancelStopsDrawing(*job.cancelFlag, cookie);
                           forms::DocumentFont::FontDocumentScope fontOwner(job.fontOwner);
                           drawer(device, job.userToSamples, bandSamples, &cookie);
                         });
}

// The page within its clip, then what is painted over it within the image.
bool drawStrip(const CoverageJob& job, const BandLayout& layout, std::uint8_t* buffer, const BandStripRows& strip,
               gfx::GlyphOutlineCache& outlines) {
  return drawStripLayer(job, job.drawer, job.clip, layout, buffer, strip, outlines) &&
         drawStripLayer(job, job.overlayDrawer, job.overlayClip, layout, buffer, strip, outlines);
}

// Calls fn(row, x0, x1) for each run of pixels x0 to x1 (exclusive) of each of the mask's rows that are
// marked (`marked`) or not.
template <class Fn>
void forEachRun(const std::uint8_t* mask, std::int64_t width, std::int64_t rows, bool marked, Fn&& fn) {
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::uint8_t* marks = mask + row * width;
    std::int64_t x = 0;
    // Moves x past the pixels marked (`value`) or not; runs are long, so eight marks are read at once.
    const auto skip = [&](bool value) {
      const std::uint64_t eight = value ? 0x0101010101010101u : 0;
      for (std::uint64_t word; x + 8 <= width; x += 8) {
        std::memcpy(&word, marks + x, sizeof word);
        if (word != eight) break;
      }
      while (x < width && (marks[x] != 0) == value) ++x;
    };
    while (x < width) {
      skip(!marked);
      const std::int64_t x0 = x;
      skip(marked);
      if (x > x0) fn(row, x0, x);
    }
  }
}

// Calls fn(row, x0, x1) for each run of marked pixels.
template <class Fn>
void forEachInkRun(const std::uint8_t* mask, std::int64_t width, std::int64_t rows, Fn&& fn) {
  forEachRun(mask, width, rows, true, fn);
}

// Reduces `width` pixels of `rows` output rows whose samples start at `samples`.
void reduce(const CoverageJob& job, const BandLayout& layout, const std::uint8_t* samples, std::int64_t width,
            std::int64_t rows, std::uint8_t* output, std::size_t outputStride) {
  if (layout.format == SampleFormat::indexed && job.cells)
    reduceIndexedSamples(samples, layout.stride, width, rows, *job.cells, output, outputStride);
  else if (layout.format == SampleFormat::indexed)
    reduceIndexedSamples(samples, layout.stride, width, rows, job.palette->samples(), output, outputStride);
  else
    reduceDarkestSamples(samples, layout.stride, width, rows, output, outputStride);
}

// The output rows a band draws and reduces: those of its strips.
struct BandOutput {
  BandStripRows strips;  // the sample rows it draws
  std::int64_t firstRow = 0;
  std::int64_t endRow = 0;
};

BandOutput bandOutput(const CoverageJob& job, const BandClaim& band) {
  BandOutput out;
  out.strips = bandStripRows(bandSampleRows(band.firstRow, band.endRow, job.height), job.height);
  out.firstRow = out.strips.first / kSupersampling;
  out.endRow = out.strips.end / kSupersampling;
  return out;
}

// One band's output rows in the given layout, a strip at a time: each strip is cleared, drawn and reduced
// in the first rows of the buffer while they are still in the cache. `mask` holds the band's ink marks
// (nothing: every pixel is reduced); a strip without ink is not drawn. False when the band must be drawn
// again in full colour.
bool coverBandAs(const CoverageJob& job, const BandLayout& layout, std::uint8_t* buffer, const BandOutput& band,
                 const std::vector<std::uint8_t>* mask, gfx::GlyphOutlineCache& outlines) {
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  MinimumStrokeScope minimumStroke(mupdf::context());
  const std::size_t stride = layout.stride;
  const std::size_t outputStride = static_cast<std::size_t>(job.width * 4);
  const std::size_t blockBytes = kSupersampling * sampleBytes(layout.format);
  for (std::int64_t top = band.strips.first; top < band.strips.end; top += kStripRows) {
    const BandStripRows strip{top, std::min(top + kStripRows, band.strips.end)};
    const std::int64_t firstRow = strip.first / kSupersampling;
    const std::int64_t rows = (strip.end - strip.first) / kSupersampling;
    std::uint8_t* output = job.output + static_cast<std::size_t>(firstRow * job.width) * 4;
    if (!mask) {
      std::memset(buffer, layout.paper, static_cast<std::size_t>(strip.end - strip.first) * stride);
      if (!drawStrip(job, layout, buffer, strip, outlines)) return false;
      reduce(job, layout, buffer, job.width, rows, output, outputStride);
      continue;
    }
    // Samples outside the marked pixels are never read, so they are neither cleared nor reduced.
    const std::uint8_t* marks = mask->data() + static_cast<std::size_t>((firstRow - band.firstRow) * job.width);
    bool inked = false;
    forEachInkRun(marks, job.width, rows, [&](std::int64_t row, std::int64_t x0, std::int64_t x1) {
      std::uint8_t* samples = buffer + static_cast<std::size_t>(row * kSupersampling) * stride + x0 * blockBytes;
      for (std::int64_t s = 0; s < kSupersampling; ++s)
        std::memset(samples + s * stride, layout.paper, static_cast<std::size_t>(x1 - x0) * blockBytes);
      inked = true;
    });
    if (!inked) continue;
    if (!drawStrip(job, layout, buffer, strip, outlines)) return false;
    forEachInkRun(marks, job.width, rows, [&](std::int64_t row, std::int64_t x0, std::int64_t x1) {
      reduce(job, layout, buffer + static_cast<std::size_t>(row * kSupersampling) * stride + x0 * blockBytes, x1 - x0,
             1, output + row * outputStride + x0 * 4, outputStride);
    });
  }
  return true;
}

// What a worker keeps from band to band: room for a band's ink marks.
struct WorkerScratch {
  std::vector<std::uint8_t> mask;
};

// One band: the output rows of the strips that start in it.
void coverBand(const CoverageJob& job, std::uint8_t* buffer, const BandClaim& claim, WorkerScratch& scratch) {
  const BandOutput band = bandOutput(job, claim);
  if (band.endRow <= band.firstRow) return;
  std::vector<std::uint8_t>& mask = scratch.mask;
  std::uint8_t* output = job.output + static_cast<std::size_t>(band.firstRow * job.width * 4);
  const std::int64_t rows = band.endRow - band.firstRow;
  // Without ink marks every pixel is reduced below.
  const std::vector<std::uint8_t>* marks = nullptr;
  if (job.ink) {
    mask.assign(static_cast<std::size_t>(rows * job.width), 0);
    const bool inked = markInk(*job.ink, band.firstRow, band.endRow, job.width, mask.data());
    // Pixels without ink are page white; those with ink are each written by their reduction.
    forEachRun(mask.data(), job.width, rows, false, [&](std::int64_t row, std::int64_t x0, std::int64_t x1) {
      std::memset(output + (row * job.width + x0) * 4, 255, static_cast<std::size_t>((x1 - x0) * 4));
    });
    // A band without ink is not drawn.
    if (!inked) return;
    marks = &mask;
  }
  // A band drawn one byte a sample takes a quarter of the buffer: the full-colour layout always fits.
  if (job.palette && coverBandAs(job, layoutOf(job, SampleFormat::indexed), buffer, band, marks, *job.outlines))
    return;
  coverBandAs(job, layoutOf(job, SampleFormat::rgba), buffer, band, marks, *job.outlines);
}

}  // namespace

void coverageWorker(std::size_t index, const CoverageJob& job) {
  CoverageCursor& cursor = *job.cursor;
  if (job.cancelFlag->isCancelled()) {
    cursor.fail();
    return;
  }
  std::uint8_t* buffer = job.bandBuffers.at(index);
  WorkerScratch scratch;
  while (const std::optional<BandClaim> band = cursor.claim(job.bandRows, job.height)) {
    if (job.cancelFlag->isCancelled()) {
      cursor.fail();
      return;
    }
    try {
      coverBand(job, buffer, *band, scratch);
    } catch (const std::exception& error) {
      qCInfo(lcRasterMemory, "coverage band at row %lld failed: %s", static_cast<long long>(band->firstRow),
             error.what());
      cursor.fail();
      return;
    }
    if (job.cancelFlag->isCancelled()) {
      cursor.fail();
      return;
    }
  }
}

}  // namespace raster::PageRasterizer
