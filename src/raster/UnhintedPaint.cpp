#include "raster/UnhintedPaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/ParallelFor.h"
#include "raster/AliasedTextPass.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/PassCopy.h"
#include "raster/RasterOwnedImage.h"
#include "raster/StampBoxes.h"
#include "raster/StampMaskCache.h"
#include "raster/WhiteRuns.h"

namespace raster::UnhintedCoverage {
namespace {

using SampleWords::bytesAt;
using SampleWords::byteSum;
using SampleWords::kOnes;
using SampleWords::storeBytes;

// Boxes of this many rows and more are split over four row workers.
constexpr std::int64_t kSplitRows = 49;
constexpr std::size_t kRowWorkers = 4;
bool atTwoPixelsPerPoint(double scale) { return std::abs(scale / 2 - 1) <= 0.001; }

// Whether a pixel lies far enough from the page's edges to be marked for whitening.
bool mayTouch(std::int64_t x, std::int64_t y, std::int64_t margin, std::int64_t width, std::int64_t height,
              const PaintInputs& in) {
  if (in.fullFrame) return x >= margin && y >= margin && x < width - margin && y < height - margin;
  if (!(in.scaleX > 0) || !(in.scaleY > 0)) return true;
  const double cx = in.rect.minX() + static_cast<double>(x) / in.scaleX;
  const double cy = in.rect.maxY() - static_cast<double>(y) / in.scaleY;
  const double m = static_cast<double>(margin);
  return !(m > (cx - in.bounds.minX()) * in.scaleX || m > (in.bounds.maxX() - cx) * in.scaleX ||
           m > (in.bounds.maxY() - cy) * in.scaleY || m > (cy - in.bounds.minY()) * in.scaleY);
}

// A worker's buffers, kept from stamp to stamp so that painting a stamp allocates nothing.
struct RowScratch {
  std::vector<double> sampleX;       // the box's sample columns in page space
  std::vector<std::uint8_t> inClipX;  // whether each column lies in the clip
  std::vector<std::uint8_t> exact;   // a sample row's exact answers, one byte per sample column
  std::vector<std::uint8_t> raised;  // the same a grow-down distance higher
  std::vector<std::uint8_t> hits;    // samples inside, per pixel of the row
  gfx::RowCrossings crossings;
};

// The exact answers of a whole sample row at y.
const std::uint8_t* exactRow(const gfx::PathCrossings& crossings, double y, RowScratch& scratch,
                             std::vector<std::uint8_t>& out) {
  out.resize(scratch.sampleX.size());
  exactSampleRow(crossings, y, scratch.sampleX, scratch.crossings, out.data());
  return out.data();
}

// Whether the outline's mask answers the samples the paint tests: made for this very box, or for a box of the
// same size with the stamp's own answers beside it.
bool maskFits(const StampOutline& outline, const PixelBox& box) {
  const GlyphSampleMask* mask = outline.mask;
  if (!mask || mask->width != 4 * box.w || mask->height != 4 * box.h) return false;
  if (!outline.exactRows.empty()) return outline.exactRows.size() == static_cast<std::size_t>(mask->height);
  return mask->minX == box.x0 && mask->minY == box.y0;
}

// The opaque ramp colour of every level and ink a map byte can name, indexed by its bits 0-4, as the RGBA
// pixel's four bytes read as one word.
using RampTable = std::array<std::uint32_t, 32>;
RampTable rampTable() {
  RampTable table{};
  for (int bits = 0; bits < 32; ++bits) {
    const std::array<std::uint8_t, 3> colour = rampColour(bits & kLevelBits, (bits & kProcessBlackFlag) != 0);
    const std::uint8_t rgba[4] = {colour[0], colour[1], colour[2], 255};
    std::memcpy(&table[static_cast<std::size_t>(bits)], rgba, sizeof rgba);
  }
  return table;
}

// One pixel of the composite: the ramp colour of its map byte `m`, unless it is unmarked, outside the paintable
// area or coloured. Near a glyph's edges whether a pixel changes cannot be guessed from its neighbours, so the
// choice is made without branches and the pixel written back either way.
inline void compositePixel(std::uint8_t* p, std::uint8_t m, std::int64_t index, const PaintableArea* paintable,
                           const RampTable& ramp) {
  const std::uint32_t colour = ramp[m & (kLevelBits | kProcessBlackFlag)];
  std::uint32_t pixel;
  std::memcpy(&pixel, p, sizeof pixel);
  bool repaint = ((m & (kLevelBits | kTouchedFlag)) != 0) & (!paintable || paintable->at(index));
  // Coloured pixels keep their colour; a grey one (the most common, and the glyphs' own) never is.
  const bool grey = ((pixel ^ (pixel >> 8)) & 0xffff) == 0;
  if (repaint & !grey) repaint = !isColouredSample(p);
  const std::uint32_t result = repaint ? colour : pixel;
  std::memcpy(p, &result, sizeof result);
}

// Row y of the image over the map's columns.
void composite(std::uint8_t* pixels, const CoverageMap& map, std::int64_t y, const PaintableArea* paintable,
               const RampTable& ramp) {
  constexpr std::uint64_t kPaintBits = kOnes * (kLevelBits | kTouchedFlag), kLevels = kOnes * kLevelBits;
  const std::uint8_t* mapRow = map.at(map.left, y);
  const std::int64_t rowStart = y * map.width + map.left;
  std::uint8_t* row = pixels + rowStart * 4;
  std::int64_t i = 0;
  for (; i + 8 <= map.stride; i += 8) {
    // Eight pixels at a time where nothing can change: untouched, or whitened where the image is already
    // opaque white (most of a page's map either way).
    const std::uint64_t word = bytesAt(mapRow + i);
    if ((word & kPaintBits) == 0) continue;
    std::uint8_t* p = row + i * 4;
    if ((word & kLevels) == 0 && isWhiteRun(p) && isWhiteRun(p + 16)) continue;
    for (int k = 0; k < 8; ++k) compositePixel(p + 4 * k, mapRow[i + k], rowStart + i + k, paintable, ramp);
  }
  for (; i < map.stride; ++i) compositePixel(row + i * 4, mapRow[i], rowStart + i, paintable, ramp);
}

// coverageLevel for every hit count a pixel can have.
std::array<std::uint8_t, 17> levelTable() {
  std::array<std::uint8_t, 17> table{};
  for (int hits = 1; hits <= 16; ++hits) table[static_cast<std::size_t>(hits)] = static_cast<std::uint8_t>(coverageLevel(hits));
  return table;
}

// The columns [from, to) of row y that mayTouch allows, when that is a single run the frame decides.
struct TouchRun {
  std::int64_t from = 0, to = 0;
};
TouchRun fullFrameTouchRun(std::int64_t y, std::int64_t margin, std::int64_t width, std::int64_t height) {
  if (y < margin || y >= height - margin) return {};
  return {margin, width - margin};
}

PaintTally& operator+=(PaintTally& total, const PaintTally& more) {
  total.contains += more.contains;
  total.skipped += more.skipped;
  return total;
}

// The pixel rows [first, end) of a box that one of its row workers paints.
struct RowSpan {
  std::int64_t first = 0, end = 0;
};
RowSpan workerRows(std::size_t index, std::size_t count, const PixelBox& box) {
  const auto n = static_cast<std::int64_t>(count), i = static_cast<std::int64_t>(index);
  return {box.y0 + i * box.h / n, box.y0 + (i + 1) * box.h / n};
}

// The stamp's clip as the samples test it: a rectangle's point test is a test in x and one in y.
struct SampleClip {
  explicit SampleClip(const Stamp& stamp)
      : rect(stamp.clip ? std::optional(stamp.clip->standardized()) : std::nullopt), empty(rect && rect->isEmpty()) {}
  bool holdsX(double x) const { return !rect || (x >= rect->minX() && x < rect->maxX()); }
  bool holdsY(double y) const { return !rect || (!empty && y >= rect->minY() && y < rect->maxY()); }

  std::optional<gfx::Rect> rect;
  bool empty = false;
};

// What merging a pixel row's hits into the map needs of the stamp and the render.
struct RowMerge {
  const CoverageMap& map;
  const PixelBox& box;
  const PaintInputs& inputs;
  std::int64_t margin = 0;  // pixels near the page's edges that are never marked touched
  std::uint8_t flag = 0;    // the stamp's ink
};

// One pixel row's hits into the map: a higher level replaces a lower one with the stamp's ink, and pixels far
// enough from the page's edges are marked touched. Inlined into both row loops: it runs for every row of every
// stamp.
[[gnu::always_inline]] inline void mergeRow(const RowMerge& merge, const std::uint8_t* rowHits, std::int64_t y) {
  static const std::array<std::uint8_t, 17> levels = levelTable();
  const PixelBox& box = merge.box;
  const CoverageMap& map = merge.map;
  std::uint8_t* row = map.at(box.x0, y);
  // With fullFrame the marked columns are one run, here counted from the box's left.
  TouchRun run;
  if (merge.inputs.fullFrame) {
    run = fullFrameTouchRun(y, merge.margin, map.width, map.height);
    run = {std::clamp<std::int64_t>(run.from - box.x0, 0, box.w), std::clamp<std::int64_t>(run.to - box.x0, 0, box.w)};
  }
  const auto touchedAt = [&](std::int64_t k) -> std::uint8_t { return k >= run.from && k < run.to ? kTouchedFlag : 0; };
  std::int64_t k = 0;
  for (; k + 8 <= box.w; k += 8) {
    std::uint64_t touched = 0;
    if (k >= run.from && k + 8 <= run.to) {
      touched = kOnes * kTouchedFlag;
    } else if (k + 8 > run.from && k < run.to) {
      for (int b = 0; b < 8; ++b) touched |= std::uint64_t{touchedAt(k + b)} << (8 * b);
    }
    storeBytes(row + k, mergedLevels(bytesAt(row + k), bytesAt(rowHits + k), kOnes * merge.flag, touched));
  }
  for (; k < box.w; ++k) {
    const std::uint8_t level = levels[rowHits[k]];
    std::uint8_t& m = row[k];
    if (level > (m & kLevelBits)) m = static_cast<std::uint8_t>((m & kTouchedFlag) | level | merge.flag);
    m |= touchedAt(k);
  }
  if (!merge.inputs.fullFrame) {
    for (std::int64_t x = box.x0; x < box.x0 + box.w; ++x)
      if (mayTouch(x, y, merge.margin, map.width, map.height, merge.inputs)) *map.at(x, y) |= kTouchedFlag;
  }
}

// One sample row's samples inside the outline and the clip added to their pixels' hits. Two pixels' samples go
// through one 64-bit word: answers and clip are bytes of 0 and 1, so no sum crosses a byte.
[[gnu::always_inline]] inline void addRowHits(const std::uint8_t* exact, const std::uint8_t* inClip,
                                              std::size_t columns, std::uint8_t* hits) {
  std::size_t c = 0;
  for (; c + 8 <= columns; c += 8) {
    const std::uint64_t inside = bytesAt(exact + c) & bytesAt(inClip + c);
    const std::uint64_t pairs = inside + (inside >> 8);
    const std::uint64_t quads = pairs + (pairs >> 16);  // byte 0: the first pixel's four, byte 4: the next's
    hits[c / 4] = static_cast<std::uint8_t>(hits[c / 4] + (quads & 0xff));
    hits[c / 4 + 1] = static_cast<std::uint8_t>(hits[c / 4 + 1] + ((quads >> 32) & 0xff));
  }
  for (; c < columns; ++c) hits[c / 4] = static_cast<std::uint8_t>(hits[c / 4] + (exact[c] & inClip[c]));
}

// The same where a sample just outside is tested again a grow-down distance higher: `raised()` gives that
// row's answers, made when first needed.
template <class Raised>
[[gnu::always_inline]] inline void addRaisedRowHits(const std::uint8_t* exact, const std::uint8_t* inClip,
                                                    std::size_t columns, std::uint8_t* hits, Raised&& raised) {
  const std::uint8_t* higher = nullptr;
  for (std::size_t c = 0; c < columns; ++c) {
    if (!inClip[c]) continue;
    std::uint8_t inside = exact[c];
    if (!inside) {
      if (!higher) higher = raised();
      inside = higher[c];
    }
    hits[c / 4] = static_cast<std::uint8_t>(hits[c / 4] + inside);
  }
}

// How many columns in the clip have a byte other than 0 (each byte 0, 1 or 2).
std::int64_t countInClip(const std::uint8_t* bytes, const std::uint8_t* inClip, std::size_t columns) {
  std::int64_t count = 0;
  std::size_t c = 0;
  for (; c + 8 <= columns; c += 8) {
    const std::uint64_t word = bytesAt(bytes + c);
    count += byteSum((word | (word >> 1)) & kOnes & bytesAt(inClip + c));
  }
  for (; c < columns; ++c) count += (bytes[c] != 0) & inClip[c];
  return count;
}

// The tally of one sample row, kept apart from the hit loops: every sample in the clip is an exact test unless
// the mask decided it, and one outside tested again higher up is one more.
PaintTally sampleRowTally(const std::uint8_t* exact, const std::uint8_t* decisions, const std::uint8_t* inClip,
                          std::size_t columns, std::int64_t clipColumns, bool mayRaise) {
  const std::int64_t decided = decisions ? countInClip(decisions, inClip, columns) : 0;
  const std::int64_t retested = mayRaise ? clipColumns - countInClip(exact, inClip, columns) : 0;
  return {clipColumns - decided + retested, decided};
}

// The tally of rows the mask answers alone: the samples it decided are skipped, the others tested.
PaintTally maskRowsTally(const GlyphSampleMask& mask, const PixelBox& box, RowSpan rows) {
  PaintTally tally;
  for (std::int64_t y = rows.first; y < rows.end; ++y) {
    const std::int64_t decided = mask.decidedInPixelRow(y - box.y0);
    tally.skipped += decided;
    tally.contains += 16 * box.w - decided;
  }
  return tally;
}

// A worker's rows of one stamp and what they are tested against.
struct StampRows {
  const StampOutline& outline;
  const PixelBox& box;
  RowSpan rows;
  SampleClip clip;
  double growDown = 0;  // page space; 0: no second test
  const GlyphSampleMask* mask = nullptr;  // the outline's mask when it fits the box
};

// Whether the mask's hits per pixel (or those beside a shared mask) are the stamp's: without clip or grow-down
// every sample counts once, and nothing needs going through sample by sample.
bool maskHitsSuffice(const StampRows& s) {
  return s.mask && !s.clip.rect && !(s.growDown > 0) && (s.outline.exactRows.empty() || !s.outline.hitRows.empty());
}

// The rows from the mask's hits alone.
PaintTally paintMaskRows(const StampRows& s, const RowMerge& merge) {
  for (std::int64_t y = s.rows.first; y < s.rows.end; ++y) {
    const auto r = static_cast<std::size_t>(y - s.box.y0);
    mergeRow(merge, s.outline.hitRows.empty() ? s.mask->pixelHits(y - s.box.y0) : s.outline.hitRows[r], y);
  }
  return maskRowsTally(*s.mask, s.box, s.rows);
}

// The rows sample by sample. The mask's fill plane holds the exact test's answer for every sample of its box:
// the same crossings scanned at the same points, and a sample the mask decides agrees with it by construction.
// Every sample reads its answer there (or in the stamp's own rows beside a shared mask); the mask's decisions
// only say which samples count as skipped.
PaintTally paintSampledRows(const StampRows& s, const SampleGrid& grid, const RowMerge& merge) {
  thread_local RowScratch scratch;
  sampleColumns(grid, s.box, scratch.sampleX);
  const std::size_t columns = scratch.sampleX.size();
  scratch.inClipX.resize(columns);
  std::int64_t clipColumns = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    scratch.inClipX[c] = s.clip.holdsX(scratch.sampleX[c]);
    clipColumns += scratch.inClipX[c];
  }
  const bool ownRows = s.mask && !s.outline.exactRows.empty();
  std::vector<std::uint8_t>& hits = scratch.hits;
  hits.resize(static_cast<std::size_t>(s.box.w));
  PaintTally tally;
  for (std::int64_t y = s.rows.first; y < s.rows.end; ++y) {
    std::fill(hits.begin(), hits.end(), std::uint8_t{0});
    for (int j = 0; j < 4; ++j) {
      const double sampleY = grid.y(y, j);
      if (!s.clip.holdsY(sampleY)) continue;
      const std::int64_t r = 4 * (y - s.box.y0) + j;
      const std::uint8_t* exact = ownRows  ? s.outline.exactRows[static_cast<std::size_t>(r)]
                                  : s.mask ? s.mask->pixels + r * s.mask->rowBytes
                                           : exactRow(*s.outline.crossings, sampleY, scratch, scratch.exact);
      const double raisedY = sampleY + s.growDown;
      const bool mayRaise = s.growDown > 0 && s.clip.holdsY(raisedY);
      if (mayRaise) {
        addRaisedRowHits(exact, scratch.inClipX.data(), columns, hits.data(), [&] {
          return exactRow(*s.outline.crossings, raisedY, scratch, scratch.raised);
        });
      } else {
        addRowHits(exact, scratch.inClipX.data(), columns, hits.data());
      }
      const std::uint8_t* decisions = s.mask ? s.mask->decisions(r) : nullptr;
      tally += sampleRowTally(exact, decisions, scratch.inClipX.data(), columns, clipColumns, mayRaise);
    }
    mergeRow(merge, hits.data(), y);
  }
  return tally;
}

}  // namespace

int coverageLevel(int hits) { return std::clamp(static_cast<int>(std::lround(hits * 0.0625 * 15)), 1, 15); }

std::array<std::uint8_t, 3> rampColour(int level, bool processBlack) {
  if (level <= 0) return {255, 255, 255};
  const auto down = [level](std::int64_t factor) {
    return static_cast<std::uint8_t>(255 - ((level * factor) >> 16));
  };
  if (processBlack) return {down(961400), down(978880), down(974510)};
  const auto grey = static_cast<std::uint8_t>((((15 - level) * std::int64_t{1105610}) >> 16) + 2);
  return {grey, grey, grey};
}

std::int64_t edgeMargin(double scale) {
  if (atTwoPixelsPerPoint(scale)) return 40;
  const double margin = std::round(20 * scale);  // halves away from zero
  return margin > 0 && margin < 1e9 ? static_cast<std::int64_t>(margin) : 1;
}

double boxGrowth(double scale) {
  const double half = scale / 2;
  return half > 0 && !atTwoPixelsPerPoint(scale) ? 1.5 / half : 1.5;
}

void paintRows(std::size_t index, std::size_t count, const StampOutline& outline, const PixelBox& box,
               const CoverageMap& map, const PaintInputs& inputs, PaintTally& tally) {
  const Stamp& stamp = *outline.stamp;
  const RowMerge merge{map, box, inputs, edgeMargin(inputs.scale),
                       stamp.ink == Ink::processBlack ? kProcessBlackFlag : std::uint8_t{0}};
  const StampRows rows{outline, box, workerRows(index, count, box), SampleClip(stamp),
                       stamp.growDownPixels > 0 ? stamp.growDownPixels / inputs.scaleY : 0,
                       maskFits(outline, box) ? outline.mask : nullptr};
  tally = maskHitsSuffice(rows) ? paintMaskRows(rows, merge)
                                : paintSampledRows(rows, SampleGrid{inputs.rect, inputs.scaleX, inputs.scaleY}, merge);
}

std::optional<RasterImage> paint(const std::vector<Stamp>& stamps, RasterImage image, const PaintInputs& inputs) {
  std::optional<PassCopy> copy = PassCopy::of(std::move(image));
  if (!copy) return image;
  const std::int64_t width = copy->width(), height = copy->height();
  const auto cancelled = [&] { return inputs.isCancelled && inputs.isCancelled(); };
  const double start = core::uptimeSeconds();
  const double growth = boxGrowth(inputs.scale);
  const SampleGrid grid{inputs.rect, inputs.scaleX, inputs.scaleY};

  // The map holds only the rectangle the boxes reach: on a page of text a good part of the image lies
  // outside every box, and its bytes would only be cleared and read back as nothing to do.
  std::vector<std::optional<PixelBox>> boxes;
  boxes.reserve(stamps.size());
  StampBoxes boxOf(inputs.rect, inputs.scaleX, inputs.scaleY, growth, width, height);
  std::int64_t left = width, top = height, right = 0, bottom = 0;
  for (const Stamp& stamp : stamps) {
    boxes.push_back(boxOf.of(stamp));
    if (const std::optional<PixelBox>& box = boxes.back()) {
      left = std::min(left, box->x0);
      top = std::min(top, box->y0);
      right = std::max(right, box->x0 + box->w);
      bottom = std::max(bottom, box->y0 + box->h);
    }
  }
  if (right <= left || bottom <= top) left = top = right = bottom = 0;
  const auto mapBytes = static_cast<std::size_t>((right - left) * (bottom - top));
  std::uint8_t* bytes = mapBytes > 0 ? RasterOwnedImage::allocateBySizeRule(mapBytes) : nullptr;
  if (mapBytes > 0 && !bytes) return std::move(*copy).wrap();
  if (bytes) std::memset(bytes, 0, mapBytes);
  struct MapOwner {
    std::uint8_t* map;
    std::size_t bytes;
    ~MapOwner() {
      if (map) RasterOwnedImage::freePixels(map, bytes);
    }
  } mapOwner{bytes, mapBytes};
  const CoverageMap map{bytes, left, top, right - left, width, height};

  PaintTotals total;
  // Masks made by earlier paints are lent too: the next render of the page makes almost none.
  StampMaskCache masks(grid, StampMaskCache::kDefaultBudget, &KeptStampMasks::ofProcess());
  for (std::size_t s = 0; s < stamps.size(); ++s) {
    if (cancelled()) return std::nullopt;
    const Stamp& stamp = stamps[s];
    const std::optional<PixelBox>& box = boxes[s];
    if (!box) continue;
    ++total.stamps;
    // A stamp whose mask is shared needs its own crossings only for a few rows, if any.
    StampCrossings crossings(stamp.outline, stamp.placement);
    const StampMaskCache::Use use = inputs.useMasks ? masks.maskFor(*box, crossings) : StampMaskCache::Use{};
    if (!use.mask || stamp.growDownPixels > 0) crossings.get();
    const StampOutline outline{&stamp, crossings.made(), use.mask, use.exactRows, use.hitRows};
    std::array<PaintTally, kRowWorkers> tallies;
    if (box->h >= kSplitRows) {
      core::parallelFor(kRowWorkers, [&](std::size_t index) {
        paintRows(index, kRowWorkers, outline, *box, map, inputs, tallies[index]);
      });
    } else {
      paintRows(0, 1, outline, *box, map, inputs, tallies[0]);
    }
    for (const PaintTally& tally : tallies) total += tally;
  }
  logRasterPass("unhinted-paint", width, height, core::uptimeSeconds() - start,
                "stamps " + std::to_string(stamps.size()) + " contains " + std::to_string(total.contains) +
                    " mask-skip " + std::to_string(total.skipped) + " map " + std::to_string(width * height));
  if (inputs.totals) *inputs.totals = total;

  const RampTable ramp = rampTable();
  for (std::int64_t y = 0; y < height; ++y) {
    if (y % 32 == 0 && cancelled()) return std::nullopt;
    if (y >= top && y < bottom) composite(copy->pixels(), map, y, inputs.paintable, ramp);
  }
  return std::move(*copy).wrap();
}

}  // namespace raster::UnhintedCoverage
