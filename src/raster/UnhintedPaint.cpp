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
  const std::int64_t width = map.width, height = map.height;
  const auto n = static_cast<std::int64_t>(count), i = static_cast<std::int64_t>(index);
  const std::int64_t firstRow = box.y0 + i * box.h / n, endRow = box.y0 + (i + 1) * box.h / n;
  PaintTally counts;
  const Stamp& stamp = *outline.stamp;
  const SampleGrid grid{inputs.rect, inputs.scaleX, inputs.scaleY};
  const std::int64_t margin = edgeMargin(inputs.scale);
  const double growDown = stamp.growDownPixels > 0 ? stamp.growDownPixels / inputs.scaleY : 0;
  const std::uint8_t flag = stamp.ink == Ink::processBlack ? kProcessBlackFlag : 0;
  // A rectangle's point test is a test in x and one in y: the columns' halves are worked out once.
  const std::optional<gfx::Rect> clip = stamp.clip ? std::optional(stamp.clip->standardized()) : std::nullopt;
  const bool clipEmpty = clip && clip->isEmpty();
  const auto inClipY = [&](double y) { return !clip || (!clipEmpty && y >= clip->minY() && y < clip->maxY()); };
  // One row's hits into the map: a higher level replaces a lower one with the stamp's ink, and pixels far
  // enough from the page's edges are marked touched.
  static const std::array<std::uint8_t, 17> levels = levelTable();
  const auto mergeRow = [&](const std::uint8_t* rowHits, std::int64_t y) {
    std::uint8_t* row = map.at(box.x0, y);
    // With fullFrame the marked columns are one run, here counted from the box's left.
    TouchRun run;
    if (inputs.fullFrame) {
      run = fullFrameTouchRun(y, margin, width, height);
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
      storeBytes(row + k, mergedLevels(bytesAt(row + k), bytesAt(rowHits + k), kOnes * flag, touched));
    }
    for (; k < box.w; ++k) {
      const std::uint8_t level = levels[rowHits[k]];
      std::uint8_t& m = row[k];
      if (level > (m & kLevelBits)) m = static_cast<std::uint8_t>((m & kTouchedFlag) | level | flag);
      m |= touchedAt(k);
    }
    if (!inputs.fullFrame) {
      for (std::int64_t x = box.x0; x < box.x0 + box.w; ++x)
        if (mayTouch(x, y, margin, width, height, inputs)) *map.at(x, y) |= kTouchedFlag;
    }
  };
  // Without clip or grow-down every sample counts once and the mask's hits per pixel (or those beside a
  // shared mask) are the stamp's: nothing to go through sample by sample.
  const GlyphSampleMask* fitting = maskFits(outline, box) ? outline.mask : nullptr;
  if (fitting && !clip && !(growDown > 0) && (outline.exactRows.empty() || !outline.hitRows.empty())) {
    const std::int64_t samplesPerRow = 16 * box.w;
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      const std::int64_t decided = fitting->decidedInPixelRow(y - box.y0);
      counts.skipped += decided;
      counts.contains += samplesPerRow - decided;
      mergeRow(outline.hitRows.empty() ? fitting->pixelHits(y - box.y0)
                                       : outline.hitRows[static_cast<std::size_t>(y - box.y0)],
               y);
    }
    tally = counts;
    return;
  }
  thread_local RowScratch scratch;
  std::vector<double>& sampleX = scratch.sampleX;
  std::vector<std::uint8_t>& inClipX = scratch.inClipX;
  sampleColumns(grid, box, sampleX);
  inClipX.resize(sampleX.size());
  for (std::size_t c = 0; c < sampleX.size(); ++c)
    inClipX[c] = !clip || (sampleX[c] >= clip->minX() && sampleX[c] < clip->maxX());
  // The mask's fill plane holds the exact test's answer for every sample of its box: the same crossings
  // scanned at the same points, and a sample the mask decides agrees with it by construction. Every sample
  // reads its answer there (or in the stamp's own rows beside a shared mask); the mask's decisions only say
  // which samples count as skipped.
  const GlyphSampleMask* mask = fitting;
  const bool ownRows = mask && !outline.exactRows.empty();
  std::vector<std::uint8_t>& hits = scratch.hits;
  hits.resize(static_cast<std::size_t>(box.w));
  for (std::int64_t y = firstRow; y < endRow; ++y) {
    std::fill(hits.begin(), hits.end(), std::uint8_t{0});
    for (int j = 0; j < 4; ++j) {
      const double sampleY = grid.y(y, j);
      if (!inClipY(sampleY)) continue;
      const std::int64_t r = 4 * (y - box.y0) + j;
      const std::uint8_t* decisions = mask ? mask->decisions(r) : nullptr;
      const std::uint8_t* exact = ownRows ? outline.exactRows[static_cast<std::size_t>(r)]
                                  : mask  ? mask->pixels + r * mask->rowBytes
                                          : exactRow(*outline.crossings, sampleY, scratch, scratch.exact);
      // Samples just outside are tested again a grow-down distance higher.
      const double raisedY = sampleY + growDown;
      const bool mayRaise = growDown > 0 && inClipY(raisedY);
      const std::uint8_t* raised = nullptr;
      std::size_t c = 0;
      if (!mayRaise) {
        // Without a grow-down test two pixels' samples go through one 64-bit word: answers, clip and
        // decisions are bytes of 0 and 1 (decisions 0, 1 or 2), so no sum crosses a byte.
        for (; c + 8 <= sampleX.size(); c += 8) {
          const std::uint64_t clipped = bytesAt(inClipX.data() + c);
          const std::uint64_t inside = bytesAt(exact + c) & clipped;
          const std::int64_t tested = byteSum(clipped);
          if (decisions) {
            const std::uint64_t d = bytesAt(decisions + c);
            const std::int64_t decided = byteSum((d | (d >> 1)) & kOnes & clipped);
            counts.skipped += decided;
            counts.contains += tested - decided;
          } else {
            counts.contains += tested;
          }
          const std::uint64_t pairs = inside + (inside >> 8);
          const std::uint64_t quads = pairs + (pairs >> 16);  // byte 0: the first pixel's four, byte 4: the next's
          hits[c / 4] = static_cast<std::uint8_t>(hits[c / 4] + (quads & 0xff));
          hits[c / 4 + 1] = static_cast<std::uint8_t>(hits[c / 4 + 1] + ((quads >> 32) & 0xff));
        }
      }
      for (; c < sampleX.size(); ++c) {
        if (!inClipX[c]) continue;
        if (decisions && decisions[c] != 0) {
          ++counts.skipped;
        } else {
          ++counts.contains;
        }
        std::uint8_t inside = exact[c];
        if (!inside && mayRaise) {
          ++counts.contains;
          if (!raised) raised = exactRow(*outline.crossings, raisedY, scratch, scratch.raised);
          inside = raised[c];
        }
        hits[c / 4] = static_cast<std::uint8_t>(hits[c / 4] + inside);
      }
    }
    mergeRow(hits.data(), y);
  }
  tally = counts;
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
    for (const PaintTally& tally : tallies) {
      total.contains += tally.contains;
      total.skipped += tally.skipped;
    }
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
