// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// How a matched render splits its coverage step: the page is drawn at 8 x 8 samples per pixel in horizontal
// bands of at most a fixed budget of sample rows, and the render's other sizes and switches.

#include <cstdint>
#include <optional>

#include "platform/gfx/Rect.h"

namespace raster::PageRasterizer {

inline constexpr std::int64_t kSupersampling = 8;     // samples per output pixel in each direction
inline constexpr std::int64_t kBandOverlap = 128;     // sample rows a band buffer holds above and below its band
inline constexpr std::int64_t kBandBudget = 16777216;  // bytes of a band's own sample rows
inline constexpr std::int64_t kSampleBytes = 4;       // RGBA
// From this many pixels a render may use a second worker and logs its coverage footprint.
inline constexpr std::int64_t kTwoWorkerPixels = 800000;
// From this many pixels a render logs its footprint at every phase and its total time.
inline constexpr std::int64_t kLargeRenderPixels = 1000000;

struct CoveragePlan {
  std::int64_t sampleRowBytes = 0;  // W x 8 samples of 4 bytes
  std::int64_t rowsInBudget = 0;    // sample rows that fit the budget
  std::int64_t bandRows = 0;        // output rows per band
  std::int64_t bufferRows = 0;      // sample rows of one band buffer
  std::int64_t bandBytes = 0;       // bytes of one band buffer
  friend bool operator==(const CoveragePlan&, const CoveragePlan&) = default;
};

// Nothing for sides below 1 or sizes that overflow 64 bits.
std::optional<CoveragePlan> coveragePlan(std::int64_t width, std::int64_t height, std::int64_t budget = kBandBudget);

// The sample rows of a band of output rows firstRow to endRow (exclusive) in an image `height` rows high: its
// own rows first to ownEnd, and with the overlap a buffer has room for, top to bottom.
struct BandSampleRows {
  std::int64_t first = 0;
  std::int64_t ownEnd = 0;
  std::int64_t top = 0;
  std::int64_t bottom = 0;
  friend bool operator==(const BandSampleRows&, const BandSampleRows&) = default;
};
BandSampleRows bandSampleRows(std::int64_t firstRow, std::int64_t endRow, std::int64_t height);

// Sample rows of the strips a band is drawn in: a grid fixed in sample space, the same whatever the band plan.
inline constexpr std::int64_t kStripRows = kBandOverlap;

// The sample rows a band draws and reduces, first to end (exclusive, both on whole output rows): the strips
// that start among its own rows, in full, so that each strip is drawn once in a render. The rows of its
// own above its first strip belong to the strip of the band before; a band in which no strip starts draws
// nothing. They fit a band buffer: at most 127 rows more than the band's own.
struct BandStripRows {
  std::int64_t first = 0;
  std::int64_t end = 0;
  friend bool operator==(const BandStripRows&, const BandStripRows&) = default;
};
BandStripRows bandStripRows(const BandSampleRows& rows, std::int64_t height);

// One side of the result in pixels: the given size, else the side in points at `dpi`, halves rounded away from
// zero, at least 1. Nothing for a given size below 1, or a product that is not finite or does not fit 64 bits.
std::optional<std::int64_t> pixelExtent(std::optional<std::int64_t> given, double points, double dpi);

// Origins and sizes each within 0.5 point (strict).
bool sameRect(const gfx::Rect& a, const gfx::Rect& b);

// Font size from which the dotted glyph pass treats glyphs as large: 40 points at 2 pixels per point.
double largeGlyphSize(double scale);

// Two workers only for large renders, with a page to give the second one and memory to spare.
int workerCount(std::int64_t pixelCount, bool hasWorkerPage, bool projectionOk);

}  // namespace raster::PageRasterizer
