// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The dotted glyph pass: replayed widget values set in large dotted handwriting faces are drawn once more,
// antialiased at 4 x 4 samples per pixel, averaged into a transparent overlay and laid over the page image.
// The coverage step draws them aliased like everything else, which breaks their dots apart at large sizes.
//
// Runs on the render's thread with the render's font-owner scope in effect (replays look up their fonts).
// The supersampled band buffer is the process's scratch buffer, held for the whole pass and always given
// back. Every failure, cancellation included, gives the input image back unchanged.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/RasterImage.h"
#include "raster/RasterSnapshots.h"

namespace raster::PageRasterizer {

inline constexpr std::int64_t kTraceFactor = 4;        // samples per pixel each way
inline constexpr std::int64_t kTraceBandRows = 64;     // output rows per band
inline constexpr std::int64_t kTraceOverlapRows = 64;  // sample rows drawn above and below a band
inline constexpr double kTraceBandMargin = 4;          // points around a band when looking for replays

// A replay takes part when one of its runs is in a face with "dotted" in its name (any case) at a size,
// the run's own, of at least largeGlyphSize. The taking part ones in snapshot order.
bool isDottedReplay(const RasterReplay& replay, double largeGlyphSize);
std::vector<const RasterReplay*> dottedReplays(const std::vector<RasterReplay>& replays, double largeGlyphSize);

// The sizes of one trace: the image's pixels and their 4 x 4 samples.
struct TraceGeometry {
  std::int64_t width = 0;           // pixels
  std::int64_t height = 0;          // pixels
  std::int64_t sampleWidth = 0;     // width x 4
  std::int64_t sampleHeight = 0;    // height x 4
  std::int64_t sampleRowBytes = 0;  // width x 16

  static TraceGeometry of(std::int64_t width, std::int64_t height);
  // Bytes of the band buffer: the tallest band with its overlap, or the whole image when it is lower.
  std::int64_t scratchBytes() const;
};

// One band: output rows firstRow to firstRow + rowCount - 1, drawn as sample rows firstSample to
// endSample - 1 (the band's own samples and up to kTraceOverlapRows on either side).
struct TraceBand {
  std::int64_t firstRow = 0;
  std::int64_t rowCount = 0;
  std::int64_t firstSample = 0;
  std::int64_t endSample = 0;

  friend bool operator==(const TraceBand&, const TraceBand&) = default;
};
// The band that starts at output row firstRow.
TraceBand traceBandAt(std::int64_t firstRow, const TraceGeometry& geometry);
// The band's sample rows in page space, widened by kTraceBandMargin on every side.
gfx::Rect traceBandRect(const TraceBand& band, const gfx::Rect& rect, const TraceGeometry& geometry);

// The image with the dotted replays laid over it; the input image itself when nothing is traced, the job is
// cancelled or anything fails. An input that is its pixels' only owner is changed in its own buffer.
RasterImage tracePass(const std::vector<RasterReplay>& replays, RasterImage image, const gfx::Rect& rect,
                      double largeGlyphSize, const std::function<bool()>& isCancelled);

// Draws the selected replays that reach the band into the scratch buffer (at least sampleRowBytes x
// (endSample - firstSample) bytes), antialiased, and writes the band's rows of the mask (width x height
// RGBA pixels, premultiplied) as the averages of their 4 x 4 samples. False when the band cannot be drawn.
bool traceBand(std::uint8_t* scratch, const TraceBand& band, const std::vector<const RasterReplay*>& selected,
               const gfx::Rect& rect, const TraceGeometry& geometry, std::uint8_t* mask);

// The band's rows of the mask (width x height RGBA pixels), each pixel the average of its 4 x 4 samples in the
// band buffer, each component summed and divided by 16 as integers.
void averageTraceBand(const std::uint8_t* scratch, const TraceBand& band, const TraceGeometry& geometry,
                      std::uint8_t* mask);

// The overlay drawn over the base with premultiplied source-over, the overlay stretched to the base's size
// pixel for pixel (nearest sample). The base itself when it has no pixels; nothing when no buffer can be had
// or the base is blue-first. The rvalue form changes a base that is its pixels' only owner in place.
std::optional<RasterImage> assembleImage(const RasterImage& overlay, const RasterImage& base);
std::optional<RasterImage> assembleImage(const RasterImage& overlay, RasterImage&& base);

}  // namespace raster::PageRasterizer
