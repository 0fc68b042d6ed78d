/*
 * Finds dark frame lines near the chosen edges of a page image, repaints them near black with
 * clean borders, then whitens grey fringes under thin dark lines. For each edge, detectFrameLine
 * samples positions along it and settles on one depth, and repairFrameLine visits every position
 * and repaints those whose own line lies close to that depth. Both see the edge through EdgeView,
 * as a position along it and a depth inward. apply runs the edges one after another on a single
 * buffer, so a later edge sees the repairs of earlier ones, and cleans the fringes last.
 */
#include "raster/FrameEdgeCorrection.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/core/ParallelFor.h"
#include "raster/AliasedLevels.h"
#include "raster/ChannelSpreads.h"
#include "raster/PassCopy.h"
#include "raster/WhiteRuns.h"
#include "raster/ScaledPixelCount.h"

namespace raster::FrameEdgeCoverage {
namespace {

constexpr std::uint8_t kNearBlack[4] = {2, 2, 2, 255};
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

// Of int channels, or of each lane of vectors of them.
template <class Channels>
Channels weightOf(Channels red, Channels green, Channels blue) {
  // The factors add up to 100, so a grey of value g weighs 100 x g, and luminance() gets back to
  // the 0 to 255 scale by dividing.
  return 30 * red + 59 * green + 11 * blue;
}
int weighted(const std::uint8_t* p) { return weightOf<int>(p[0], p[1], p[2]); }  // 0...25,500
int luminance(const std::uint8_t* p) { return weighted(p) / 100; }
bool neutral(const std::uint8_t* p) { return channelSpread(p) <= 18; }
bool isDark(const std::uint8_t* p) { return neutral(p) && weighted(p) <= 13999; }
bool isLightReference(const std::uint8_t* p) { return neutral(p) && luminance(p) >= 201; }
// Looser than isDark: a neutral pixel of luminance 140 to 179 can continue a line but cannot start
// one.
bool isRunPixel(const std::uint8_t* p) { return neutral(p) && weighted(p) < 18000; }
bool isGreyBetween(const std::uint8_t* p, int low, int high) {
  return neutral(p) && luminance(p) >= low && luminance(p) <= high;
}
void paint(std::uint8_t* p, const std::uint8_t (&colour)[4]) { std::copy(colour, colour + 4, p); }

// One edge seen as positions along it and depths inward from it.
class EdgeView {
 public:
  // Borrows the pixels and takes the rows as packed, width x 4 bytes each.
  EdgeView(std::uint8_t* pixels, std::int64_t width, std::int64_t height, Edges edge)
      : pixels_(pixels), width_(width), height_(height), edge_(edge) {}

  bool alongRows() const { return edge_ == Edges::top() || edge_ == Edges::bottom(); }
  std::int64_t length() const { return alongRows() ? width_ : height_; }
  std::int64_t depthRange() const { return alongRows() ? height_ : width_; }

  // Does no range check: p must stay below length() and d below depthRange(). In an image of 100 x
  // 50, position 10 at depth 3 is pixel (10, 46) from the bottom edge and (96, 10) from the right.
  std::uint8_t* at(std::int64_t p, std::int64_t d) const {
    std::int64_t x = p, y = d;
    if (edge_ == Edges::bottom()) y = height_ - 1 - d;
    if (edge_ == Edges::left()) x = d, y = p;
    if (edge_ == Edges::right()) x = width_ - 1 - d, y = p;
    return pixels_ + (y * width_ + x) * 4;
  }

 private:
  std::uint8_t* pixels_;
  std::int64_t width_, height_;
  Edges edge_;
};

struct Line {
  std::int64_t first = 0;  // f: the first dark depth
  std::int64_t last = 0;   // r: the last run pixel
  // Both ends belong to the line: depths 5 to 7 are a run of 3.
  std::int64_t run() const { return last - first + 1; }
};

std::optional<Line> findLine(const EdgeView& view, std::int64_t p, const Lengths& lengths) {
  // Limits only where a line may begin; its run may go on beyond the scan depth, up to the far
  // side of the image.
  const std::int64_t scanEnd = std::min(lengths.scanDepth, view.depthRange());
  std::int64_t f = 0;
  while (f < scanEnd && !isDark(view.at(p, f))) ++f;
  // Two pixels outside the line are looked at below, so a line that starts at depth 0 or 1 counts
  // as none.
  if (f >= scanEnd || f < 2) return std::nullopt;
  const std::uint8_t* outside = view.at(p, f - 1);
  // A grey pixel just outside may be the line's own soft border, so the paper is then judged one
  // pixel further out. With 160 outside, the pixel at f - 2 must be light; with 240 outside, that
  // pixel itself is the reference.
  const std::uint8_t* reference = isGreyBetween(outside, 140, 229) ? view.at(p, f - 2) : outside;
  if (!isLightReference(reference)) return std::nullopt;
  std::int64_t r = f;
  while (r + 1 < view.depthRange() && isRunPixel(view.at(p, r + 1))) ++r;
  return Line{f, r};
}

bool isCoverageLevel(int value) {
  // The aliased text pass's levels for 1...15 dark-sample steps.
  for (int n = 1; n <= 15; ++n) {
    if (value == aliasedCoverageLevel(n)) return true;
  }
  return false;
}

bool isTintedLevel(const std::uint8_t* p) {
  for (int k = 1; k <= 15; ++k) {
    // Steps from white down to 35, 31, 32 in fifteenths, each division truncated, and only an
    // exact match counts: k = 5 is 182, 181, 181.
    if (p[0] == 255 - 220 * k / 15 && p[1] == 255 - 224 * k / 15 && p[2] == 255 - 223 * k / 15) return true;
  }
  return false;
}

}  // namespace

Lengths Lengths::atScale(double scale) {
  Lengths lengths;
  // minimumSamples is left out of the scaling because it is compared with a number of positions.
  for (std::int64_t* length : {&lengths.minimumSide, &lengths.scanDepth, &lengths.endMargin, &lengths.samplingStep,
                               &lengths.detectionMinRun, &lengths.repairMinRun, &lengths.maximumRun,
                               &lengths.agreement, &lengths.repairTolerance}) {
    *length = scaledPixelCount(*length, scale);
  }
  return lengths;
}

std::optional<std::int64_t> detectFrameLine(const std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                                            Edges edge, const Lengths& lengths) {
  // The view wants writable pixels, but detection only reads through it.
  const EdgeView view(const_cast<std::uint8_t*>(pixels), width, height, edge);
  if (2 * lengths.endMargin + lengths.minimumSamples >= view.length()) return std::nullopt;
  std::vector<std::int64_t> depths;
  std::int64_t positions = 0;
  for (std::int64_t p = lengths.endMargin; p < view.length() - lengths.endMargin; p += lengths.samplingStep) {
    ++positions;
    const std::optional<Line> line = findLine(view, p, lengths);
    if (line && line->run() >= lengths.detectionMinRun && line->run() <= lengths.maximumRun) {
      depths.push_back(line->first);
    }
  }
  const auto count = static_cast<std::int64_t>(depths.size());
  // At least 55 in 100 sampled positions must show a line of fitting length: of 40 positions, 22
  // are enough. This also turns away an empty list before the median is taken from it.
  if (positions < lengths.minimumSamples || count * 100 < positions * 55) return std::nullopt;
  std::sort(depths.begin(), depths.end());
  const std::int64_t median = depths[depths.size() / 2];
  const auto agreeing = std::count_if(depths.begin(), depths.end(), [&](std::int64_t d) {
    return std::llabs(d - median) <= lengths.agreement;
  });
  // At least 80 in 100 of the lines found must lie near the median: of 22, 18 pass and 17 do not.
  // Scattered text or pictures can reach the first share without agreeing on a depth.
  if (agreeing * 100 < count * 80) return std::nullopt;
  return median;
}

void repairFrameLine(std::uint8_t* pixels, std::int64_t width, std::int64_t height, Edges edge, std::int64_t depth,
                     const Lengths& lengths) {
  const EdgeView view(pixels, width, height, edge);
  for (std::int64_t p = 0; p < view.length(); ++p) {
    // The line is looked for afresh at each position, so the repair follows small shifts in depth
    // and leaves gaps as they are; the end margins that detection skips are covered too.
    const std::optional<Line> line = findLine(view, p, lengths);
    if (!line || line->run() < lengths.repairMinRun || line->run() > lengths.maximumRun ||
        std::llabs(line->first - depth) > lengths.repairTolerance) {
      continue;
    }
    const auto [f, r] = *line;
    // Reaches up to 249, further than findLine's 229: a pixel of 240 served there as the light
    // reference and is still painted over here.
    if (isGreyBetween(view.at(p, f - 1), 140, 249)) {
      // An outer fringe: the line moves one pixel outward.
      for (std::int64_t d = f - 1; d <= r - 1; ++d) {
        if (neutral(view.at(p, d))) paint(view.at(p, d), kNearBlack);
      }
      std::uint8_t* last = view.at(p, r);
      if (neutral(last) && luminance(last) < 180) paint(last, kWhite);
    } else {
      for (std::int64_t d = f; d <= r; ++d) {
        if (neutral(view.at(p, d))) paint(view.at(p, d), kNearBlack);
      }
    }
    // The inner fringe starts at 180 because a darker neutral pixel would have belonged to the
    // run.
    if (r + 1 < view.depthRange() && isGreyBetween(view.at(p, r + 1), 180, 249)) paint(view.at(p, r + 1), kWhite);
  }
}

namespace {

constexpr int kFringeWeightLow = 16000, kFringeWeightHigh = 21099;  // a fringe pixel's weighted() lies between

// Whether `pixel` (two rows or more below the top) is a grey fringe under a thin dark line. Whitening one
// changes no other pixel's answer (a fringe pixel is never dark, as the line above must be, and is light
// before and after, as the row two above must be), so the rows can be asked in any order and painted after.
bool isGreyFringe(const std::uint8_t* pixel, std::int64_t rowBytes) {
  const std::uint8_t* above = pixel - rowBytes;
  const std::uint8_t* twoAbove = above - rowBytes;
  const int s = weighted(pixel);
  // The cheap weight test comes first, as it settles most pixels. Of the tinted levels, k = 4 to 6
  // (19630 to 16630) fall in the fringe range, and only k = 15 (3231) is dark enough for the line
  // above; k = 14 weighs 4731.
  if (s < kFringeWeightLow || s > kFringeWeightHigh || !neutral(pixel) || weighted(above) > 3999 ||
      weighted(twoAbove) < 14000) {
    return false;
  }
  const bool grey = pixel[0] == pixel[1] && pixel[1] == pixel[2] && above[0] == above[1] && above[1] == above[2];
  // Both pixels must come from the same series of levels, grey with grey or tinted with tinted, so
  // that other greys of similar weight are left alone.
  return (grey && isCoverageLevel(pixel[0]) && isCoverageLevel(above[0])) ||
         (isTintedLevel(pixel) && isTintedLevel(above));
}

// Whether any of the four pixels from `pixels` weighs as a fringe pixel does.
bool anyFringeWeight(const std::uint8_t* pixels) {
  const PixelLanes colour = lanesAt(pixels);
  const PixelLanes s = weightOf(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  // Looks at weight alone, with the same limits as isGreyFringe: a no is final for all four
  // pixels, a yes only sends them to the full test.
  return anyLane((s >= kFringeWeightLow) & (s <= kFringeWeightHigh));
}

// The fringe pixels of rows [firstRow, endRow), left to right and top to bottom.
std::vector<std::uint8_t*> greyFringeIn(std::uint8_t* pixels, std::int64_t width, std::int64_t firstRow,
                                        std::int64_t endRow) {
  const std::int64_t rowBytes = width * 4;
  std::vector<std::uint8_t*> found;
  const auto take = [&](std::uint8_t* pixel) {
    if (isGreyFringe(pixel, rowBytes)) found.push_back(pixel);
  };
  for (std::int64_t y = firstRow; y < endRow; ++y) {
    std::uint8_t* row = pixels + y * rowBytes;
    std::int64_t x = 0;
    // Paper, most of a page, and most ink are no fringe: four such pixels at a time are passed over.
    for (; x + 4 <= width; x += 4) {
      std::uint8_t* four = row + x * 4;
      if (isWhiteRun(four) || !anyFringeWeight(four)) continue;
      for (int k = 0; k < 4; ++k) take(four + k * 4);
    }
    // The last one to three pixels of a row whose width is not a multiple of four: for width 10,
    // columns 8 and 9.
    for (; x < width; ++x) take(row + x * 4);
  }
  return found;
}

}  // namespace

void cleanGreyFringe(std::uint8_t* pixels, std::int64_t width, std::int64_t height, int workers) {
  // Rows 2 to height - 3 are examined; with fewer than five rows there would be none, and the
  // clamp below would get an upper limit under its lower one.
  if (height < 5) return;
  // Found on the workers, each over its own stretch of rows, reading only; whitened afterwards.
  const std::int64_t rows = height - 4;
  const std::int64_t parts = std::clamp<std::int64_t>(workers, 1, rows);
  std::vector<std::vector<std::uint8_t*>> found(static_cast<std::size_t>(parts));
  core::parallelFor(found.size(), [&](std::size_t part) {
    const auto index = static_cast<std::int64_t>(part);
    // Cutting by multiplication leaves no gap or overlap: 100 rows in 3 parts are 2 to 34, 35 to
    // 67 and 68 to 101. A part reads two rows of its neighbour's stretch, so painting here would
    // race with that neighbour.
    found[part] = greyFringeIn(pixels, width, 2 + rows * index / parts, 2 + rows * (index + 1) / parts);
  });
  for (const std::vector<std::uint8_t*>& stretch : found) {
    for (std::uint8_t* pixel : stretch) paint(pixel, kWhite);
  }
}

std::optional<RasterImage> apply(const RasterImage& image, Edges edges, const std::function<bool()>& isCancelled,
                                 double scale, int workers) {
  return apply(RasterImage(image), edges, isCancelled, scale, workers);
}

std::optional<RasterImage> apply(RasterImage&& image, Edges edges, const std::function<bool()>& isCancelled,
                                 double scale, int workers) {
  // An empty isCancelled means the work cannot be cancelled.
  const auto cancelled = [&] { return isCancelled && isCancelled(); };
  if (edges.rawValue == 0 || cancelled()) return std::nullopt;
  const Lengths lengths = Lengths::atScale(scale);
  if (lengths.minimumSide >= image.width() || lengths.minimumSide >= image.height()) return std::nullopt;
  std::optional<PassCopy> copy = PassCopy::of(std::move(image));
  if (!copy) return std::nullopt;
  const std::int64_t width = copy->width(), height = copy->height();
  bool stopped = false;
  for (const Edges edge : {Edges::top(), Edges::bottom(), Edges::left(), Edges::right()}) {
    if (!edges.contains(edge)) continue;
    if (cancelled()) {
      // The input may already have been taken over by the copy, so stopping here still returns an
      // image, with the edges done so far repaired and the fringes left as they are.
      stopped = true;
      break;
    }
    // An edge without a settled line is left unchanged, and the next one is still tried.
    if (const std::optional<std::int64_t> depth = detectFrameLine(copy->pixels(), width, height, edge, lengths)) {
      repairFrameLine(copy->pixels(), width, height, edge, *depth, lengths);
    }
  }
  if (!stopped) cleanGreyFringe(copy->pixels(), width, height, workers);
  return std::move(*copy).wrap();
}

}  // namespace raster::FrameEdgeCoverage
