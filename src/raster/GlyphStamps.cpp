/*
 * Draws a glyph by writing stored runs of samples at a whole-sample position. A request is reduced
 * to a key of face, glyph, stretch, grid and rounded matrix, and the store is searched by it. On a
 * miss the outline is rasterised into a scratch buffer, cut into spans row by row and handed to
 * the store. A refusal reaches the caller before any target sample is written, so the outline can
 * still be drawn instead. Scratch buffers and the last font's identity are kept between calls.
 */
#include "raster/GlyphStamps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/RelayDevice.h"
#include "raster/SampleSpans.h"

namespace raster::PageRasterizer {
namespace {

// Origins, bounds and matrix entries this large or larger are left to the outline road: their samples would
// not fit the store's ints, and MuPDF's fixed point clamps far sooner.
constexpr float kFarthestSample = 1 << 24;
constexpr float kLargestEntry = 1 << 16;
// Mask bounds are taken this far past the outline's points: its lines lie within them.
constexpr int kBoundsMargin = 1;

CentreSampleLines& linesOf(void* arg) { return *static_cast<CentreSampleLines*>(arg); }
void takeLines(void* arg, const gfx::LineStep* steps, int count) { linesOf(arg).take(steps, count); }

}  // namespace

// Mask row r owns the spans from rowStarts[r] up to rowStarts[r + 1], so a mask with rows needs
// height + 1 entries.
void stampGlyphMask(const GlyphMask& mask, std::int32_t x, std::int32_t y, const CentreSampleTarget& target,
                    std::uint8_t value) noexcept {
  const fz_irect& window = target.window;
  const std::int32_t top = y + mask.top;
  const std::int32_t left = x + mask.left;
  // With the mask's top at -3 and window.y0 at 0, first is 3 and writing starts at the window's
  // row 0. A mask wholly above or below gives first >= end.
  const std::int32_t first = std::max(0, window.y0 - top);
  const std::int32_t end = std::min(mask.height, window.y1 - top);
  if (first >= end) return;
  std::uint8_t* row = target.samples + static_cast<std::size_t>(top + first - window.y0) * target.stride;
  // Span ends lie between 0 and the mask's width, so a mask inside the window's columns needs no
  // clipping span by span.
  if (left >= window.x0 && left + mask.width <= window.x1) {
    row += left - window.x0;
    for (std::int32_t r = first; r < end; ++r, row += target.stride)
      for (std::uint32_t k = mask.rowStarts[r]; k < mask.rowStarts[r + 1]; ++k)
        fillSpan(row + mask.spans[k].from, static_cast<std::size_t>(mask.spans[k].to - mask.spans[k].from), value);
    return;
  }
  for (std::int32_t r = first; r < end; ++r, row += target.stride) {
    for (std::uint32_t k = mask.rowStarts[r]; k < mask.rowStarts[r + 1]; ++k) {
      const std::int32_t from = std::max(left + mask.spans[k].from, window.x0);
      const std::int32_t to = std::min(left + mask.spans[k].to, window.x1);
      if (to > from) fillSpan(row + (from - window.x0), static_cast<std::size_t>(to - from), value);
    }
  }
}

bool snappedOrigin(fz_point origin, std::int32_t* x, std::int32_t* y) noexcept {
  // The negated less-than refuses NaN too, before the conversions to int. Halves go up for either
  // sign: 2.5 gives 3 and -2.5 gives -2.
  if (!(std::fabs(origin.x) < kFarthestSample) || !(std::fabs(origin.y) < kFarthestSample)) return false;
  *x = static_cast<std::int32_t>(std::floor(origin.x + 0.5f));
  *y = static_cast<std::int32_t>(std::floor(origin.y + 0.5f));
  return true;
}

GlyphStamps::GlyphStamps(GlyphMaskStore& store, gfx::GlyphOutlineCache* outlines, std::int32_t grid)
    : store_(store), outlines_(outlines), grid_(grid) {}

fz_matrix GlyphStamps::maskMatrix(const GlyphMaskKey& key) noexcept {
  const float step = GlyphMaskStore::kMatrixStep;
  return {static_cast<float>(key.linear[0]) * step, static_cast<float>(key.linear[1]) * step,
          static_cast<float>(key.linear[2]) * step, static_cast<float>(key.linear[3]) * step, 0, 0};
}

bool GlyphStamps::keyOf(fz_context* ctx, fz_font* font, int gid, const fz_matrix& m, GlyphMaskKey* key) noexcept {
  // Glyphs in a row from one font look up its identity once, and a failed lookup is held as well.
  // The pointer comparison means something only while the font lives, hence beginFill.
  if (font != lastFont_) {
    lastFont_ = font;
    lastKnown_ = store_.faceOf(ctx, font, &lastFace_);
  }
  if (!lastKnown_) return false;
  const float entries[4] = {m.a, m.b, m.c, m.d};
  for (int i = 0; i < 4; ++i) {
    // NaN is refused here before it can reach lrint. The key may be partly written by then, so it
    // counts only when true is returned.
    if (!(std::fabs(entries[i]) < kLargestEntry)) return false;
    key->linear[i] = static_cast<std::int32_t>(std::lrint(entries[i] / GlyphMaskStore::kMatrixStep));
  }
  key->face = lastFace_;
  key->stretch = gfx::stretchedWidth(font, gid);
  key->gid = gid;
  key->grid = grid_;
  return true;
}

const GlyphMask* GlyphStamps::maskFor(fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice) noexcept {
  GlyphMaskKey key;
  if (!keyOf(ctx, font, gid, glyphToDevice, &key)) return nullptr;
  const std::uint64_t hash = GlyphMaskStore::hashOf(key);
  const GlyphMask* mask = store_.find(key, hash);
  // Glyphs that cannot be masked are stored as outlineOnly, so a later request that finds one gets
  // nullptr without rasterising it again.
  if (!mask && store_.open()) mask = fill(ctx, font, key, hash);
  return mask && !mask->outlineOnly ? mask : nullptr;
}

bool GlyphStamps::stamp(fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice,
                        const CentreSampleTarget& target, std::uint8_t value) noexcept {
  std::int32_t x, y;
  if (!snappedOrigin({glyphToDevice.e, glyphToDevice.f}, &x, &y)) return false;
  const GlyphMask* mask = maskFor(ctx, font, gid, glyphToDevice);
  if (!mask) return false;
  stampGlyphMask(*mask, x, y, target, value);
  return true;
}

// A failed allocation or outline returns nullptr with nothing stored, so a later request may try
// again, while a refusal that depends on the key alone is stored.
const GlyphMask* GlyphStamps::fill(fz_context* ctx, fz_font* font, const GlyphMaskKey& key,
                                   std::uint64_t hash) noexcept {
  // Filling under the key's rounded matrix, not the caller's, makes the mask the same whichever
  // placement asks first.
  const fz_matrix matrix = maskMatrix(key);
  GlyphMask mask;
  mask.key = key;
  const fz_rect bounds = gfx::glyphOutlineBounds(ctx, outlines_, font, key.gid, matrix);
  // A glyph without an outline (a space) has an empty mask: it draws nothing either way.
  if (fz_is_empty_rect(bounds)) return store_.add(mask, hash, {}, {});
  // A broken outline may reach further than any sample: it is not taken as a mask's bounds.
  const bool near = std::fabs(bounds.x0) < kFarthestSample && std::fabs(bounds.y0) < kFarthestSample &&
                    std::fabs(bounds.x1) < kFarthestSample && std::fabs(bounds.y1) < kFarthestSample;
  // NaN fails these comparisons too. Casting it, or a value beyond int's range, to int below would
  // be undefined.
  if (!near) {
    mask.outlineOnly = true;
    return store_.add(mask, hash, {}, {});
  }
  // Bounds from 0.3 to 7.2 give a window from -1 to 9, ten samples wide.
  const fz_irect window{static_cast<int>(std::floor(bounds.x0)) - kBoundsMargin,
                        static_cast<int>(std::floor(bounds.y0)) - kBoundsMargin,
                        static_cast<int>(std::ceil(bounds.x1)) + kBoundsMargin,
                        static_cast<int>(std::ceil(bounds.y1)) + kBoundsMargin};
  const std::int32_t width = window.x1 - window.x0, height = window.y1 - window.y0;
  if (width > GlyphMaskStore::kMostSide || height > GlyphMaskStore::kMostSide) {
    mask.outlineOnly = true;
    return store_.add(mask, hash, {}, {});
  }
  const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  try {
    // The buffer still holds the previous glyph's samples, so it is zeroed each time.
    samples_.assign(bytes, 0);
    rowStarts_.clear();
    // Room for the most entries possible, so that the last push_back, outside any try in this
    // noexcept function, cannot allocate and throw.
    rowStarts_.reserve(static_cast<std::size_t>(height) + 1);
    spans_.clear();
  } catch (...) {
    return nullptr;
  }
  CentreSampleLines lines;
  lines.start(matrix, {samples_.data(), static_cast<std::size_t>(width), window}, crossings_);
  gfx::LineFill sink;
  sink.take = takeLines;
  sink.arg = &lines;
  if (!gfx::sendGlyphLines(ctx, outlines_, font, key.gid, matrix, fz_rect_from_irect(window), sink)) return nullptr;
  // The 1 given here is the byte memchr searches for below; the two must agree.
  if (!lines.paint(false, 1)) {
    mask.outlineOnly = true;  // the filler declines it: so it does wherever it is placed
    return store_.add(mask, hash, {}, {});
  }
  // The rows of set samples, their runs as spans.
  std::int32_t firstRow = height, endRow = 0;
  try {
    for (std::int32_t r = 0; r < height; ++r) {
      const std::uint8_t* row = samples_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
      const std::size_t before = spans_.size();
      // Samples 0 1 1 0 1 give the half-open spans 1 to 3 and 4 to 5.
      for (std::int32_t x = 0; x < width;) {
        const auto* set = static_cast<const std::uint8_t*>(std::memchr(row + x, 1, static_cast<std::size_t>(width - x)));
        if (!set) break;
        const auto from = static_cast<std::int32_t>(set - row);
        std::int32_t to = from + 1;
        while (to < width && row[to]) ++to;
        spans_.push_back({static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to)});
        x = to;
      }
      if (spans_.size() == before) continue;
      if (firstRow == height) firstRow = r;
      // Rows between the first and this one that had no spans start where this one does.
      while (static_cast<std::int32_t>(rowStarts_.size()) < r - firstRow + 1)
        rowStarts_.push_back(static_cast<std::uint32_t>(before));
      endRow = r + 1;
    }
  } catch (...) {
    return nullptr;
  }
  if (endRow == 0) return store_.add(mask, hash, {}, {});
  rowStarts_.resize(static_cast<std::size_t>(endRow - firstRow));
  // The closing entry ends the last row. One span in window row 2, none in row 3 and two in row 4
  // give 0, 1, 1, 3, with firstRow 2 and height 3.
  rowStarts_.push_back(static_cast<std::uint32_t>(spans_.size()));
  // Only empty rows are trimmed, not columns, so span positions stay relative to window.x0.
  mask.left = window.x0;
  mask.top = window.y0 + firstRow;
  mask.width = width;
  mask.height = endRow - firstRow;
  return store_.add(mask, hash, rowStarts_, spans_);
}

}  // namespace raster::PageRasterizer
