// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The second half of the unhinted glyph pass: for every device pixel near a stamp, how much of it the
// unhinted outline covers (4 x 4 samples), then the page image repainted with a grey ramp of that coverage
// on white. Coloured pixels, and pixels where the page without the restamped glyphs is not white, keep
// theirs: underlines, rules, backgrounds and glyphs that are not restamped survive the pass.
//
// Stamps are painted one after another on the render's thread; the rows of one stamp's box are spread over
// four workers when the box has 49 rows or more. Each worker writes only the coverage bytes of its own rows
// and its own tally.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/GlyphSampleMask.h"
#include "raster/PaintableArea.h"
#include "raster/RasterImage.h"
#include "raster/UnhintedStamp.h"

namespace raster::UnhintedCoverage {

struct PaintTally {
  std::int64_t contains = 0;  // exact point-in-outline answers
  std::int64_t skipped = 0;   // samples the mask decided
};
struct PaintTotals : PaintTally {
  std::int64_t stamps = 0;  // stamps painted (a box inside the image)
};

struct PaintInputs {
  bool fullFrame = false;  // the image shows the whole page
  gfx::Rect rect;          // the page rectangle the image shows
  gfx::Rect bounds;        // the page's bounds
  double scaleX = 0;       // image pixels per point
  double scaleY = 0;
  double scale = 0;        // the render's horizontal pixels per point
  std::function<bool()> isCancelled;  // asked before each stamp and every 32nd row of the composite; may be empty
  // Where the page drawn without the restamped glyphs is white: only there may a pixel be repainted (an
  // area of the image's size). Null: no such limit.
  const PaintableArea* paintable = nullptr;
  bool useMasks = true;  // off: every sample gets the exact test (the reference the masks are held to)
  PaintTotals* totals = nullptr;  // when given, receives the pass's counts
};

// The coverage map's byte for a pixel: the level in bits 0-3, then these flags.
inline constexpr std::uint8_t kLevelBits = 15;
inline constexpr std::uint8_t kProcessBlackFlag = 16;
inline constexpr std::uint8_t kTouchedFlag = 32;

// The stamp's outline as the workers read it.
struct StampOutline {
  const Stamp* stamp = nullptr;
  const gfx::PathCrossings* crossings = nullptr;
  const GlyphSampleMask* mask = nullptr;  // may be null; one made for another box than the stamp's is not used
  // Per sample row, the stamp's exact answers when `mask` was made for another stamp of the same shape (then
  // only its size must match the box); empty when the mask's own fill holds them.
  std::span<const std::uint8_t* const> exactRows;
  // Per pixel row, the hits those answers make (beside a shared mask; empty: the mask's own pixelHits).
  std::span<const std::uint8_t* const> hitRows;
};

// The image repainted; the input image itself when it cannot be worked on; nothing when cancelled.
std::optional<RasterImage> paint(const std::vector<Stamp>& stamps, RasterImage image, const PaintInputs& inputs);

// The coverage map's bytes over the part of the W x H image the stamps' boxes reach: `stride` columns from
// `left`, rows from `top`. Pixels outside it are never marked.
struct CoverageMap {
  std::uint8_t* bytes = nullptr;
  std::int64_t left = 0, top = 0, stride = 0;
  std::int64_t width = 0, height = 0;  // the image's
  std::uint8_t* at(std::int64_t x, std::int64_t y) const { return bytes + (y - top) * stride + (x - left); }
};

// Row worker `index` of `count` over the stamp's box: coverage levels and touched marks into `map`, which
// holds the box.
void paintRows(std::size_t index, std::size_t count, const StampOutline& outline, const PixelBox& box,
               const CoverageMap& map, const PaintInputs& inputs, PaintTally& tally);
// The same into a map of the whole W x H image.
inline void paintRows(std::size_t index, std::size_t count, const StampOutline& outline, const PixelBox& box,
                      std::uint8_t* map, std::int64_t width, std::int64_t height, const PaintInputs& inputs,
                      PaintTally& tally) {
  paintRows(index, count, outline, box, CoverageMap{map, 0, 0, width, width, height}, inputs, tally);
}

// The parts of the rule, for the tests.
int coverageLevel(int hits);  // 1 ... 15 for hits 1 ... 16
std::array<std::uint8_t, 3> rampColour(int level, bool processBlack);
std::int64_t edgeMargin(double scale);  // pixels near the page's edges that are never whitened
double boxGrowth(double scale);         // points added around each outline's bounds
// Eight pixels at once (a byte each, the first in the lowest): their hit counts (0 ... 16) merged into their
// map bytes as levels, a higher level replacing a lower one with the ink flag (`flags`, one a byte), and the
// bytes of `touched` (0 or the touched flag) added. Inline: the paint merges every word of every row of every
// stamp this way. coverageLevel is the count less one from 9 hits on. Every byte sum below stays under 256, so
// nothing carries into the next byte.
inline std::uint64_t mergedLevels(std::uint64_t map, std::uint64_t hits, std::uint64_t flags, std::uint64_t touched) {
  constexpr std::uint64_t kOnes = SampleWords::kOnes, kHigh = kOnes * 0x80;
  const std::uint64_t level = hits - (((hits + kOnes * 0x77) & kHigh) >> 7);
  const std::uint64_t higher = ((((level | kHigh) - ((map & kOnes * kLevelBits) + kOnes)) & kHigh) >> 7) * 0xff;
  const std::uint64_t replaced = (map & kOnes * kTouchedFlag) | level | flags;
  return ((map & ~higher) | (replaced & higher)) | touched;
}

}  // namespace raster::UnhintedCoverage
