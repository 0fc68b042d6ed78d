#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/ParallelFor.h"
#include "raster/AliasedTextPass.h"
#include "raster/ChannelSpreads.h"
#include "raster/PassCopy.h"
#include "raster/ScaledPixelCount.h"

namespace raster {
namespace {

// Thin text needs a margin of 48 pixels at 2 pixels per point from any page edge, where frame lines live.
constexpr std::int64_t kEdgeMargin = 48;

// A pixel whose channels are at most this far apart is grey: only grey pixels take their aliased level.
constexpr int kGreySpread = 18;

// Sixteen bytes taken at once: the marks of a row are combined a few vector instructions at a time.
using ByteBlock = std::uint8_t __attribute__((vector_size(16)));

ByteBlock loadBlock(const std::uint8_t* from) {
  ByteBlock block;
  std::memcpy(&block, from, sizeof block);
  return block;
}

// The marks of the pixels near ink in one row, worked out in room kept from row to row.
class NearInkRow {
 public:
  explicit NearInkRow(std::int64_t width)
      : width_(width), column_(roomFor(width) + 2, 0), near_(roomFor(width), 0) {}

  // Marks, for each pixel of row y, whether it or one of its eight neighbours is inked: only such pixels may
  // take their aliased level.
  const std::uint8_t* mark(const AliasedCoverage& coverage, std::int64_t height, std::int64_t y) {
    const std::uint8_t* above = coverage.marks + std::max<std::int64_t>(y - 1, 0) * width_;
    const std::uint8_t* row = coverage.marks + y * width_;
    const std::uint8_t* below = coverage.marks + std::min(y + 1, height - 1) * width_;
    // column_[x + 1] holds the marks of column x; the bytes either side stay 0, standing for no pixel.
    std::uint8_t* column = column_.data() + 1;
    std::int64_t x = 0;
    for (; x + 16 <= width_; x += 16) {
      const ByteBlock any = (loadBlock(above + x) | loadBlock(row + x) | loadBlock(below + x)) & AliasedCoverage::kInked;
      std::memcpy(column + x, &any, sizeof any);
    }
    for (; x < width_; ++x) column[x] = (above[x] | row[x] | below[x]) & AliasedCoverage::kInked;
    for (x = 0; x < width_; x += 16) {
      const ByteBlock any = loadBlock(column + x - 1) | loadBlock(column + x) | loadBlock(column + x + 1);
      std::memcpy(near_.data() + x, &any, sizeof any);
    }
    return near_.data();
  }

 private:
  // A row rounded up to whole blocks, so that blocks may be read past its end.
  static std::size_t roomFor(std::int64_t width) { return static_cast<std::size_t>((width + 15) / 16 * 16 + 16); }
  std::int64_t width_;
  std::vector<std::uint8_t> column_;
  std::vector<std::uint8_t> near_;
};

// The image's rows around the one being rewritten, as they were before the pass: a pixel never takes a level
// darker, in any channel, than the dark pixels within one pixel of it are. Dark fills, pictures and the text on
// them so keep their tone, while black ink, whose neighbours are black, and thin ink, that has no dark pixel of
// its own, take their levels as they stand.
class OriginalRows {
 public:
  // The rows just outside a stretch of rows, which other threads may rewrite meanwhile, copied beforehand;
  // empty at the image's top and bottom.
  struct Edges {
    std::vector<std::uint8_t> above, below;
  };
  static Edges edgesOf(const std::uint8_t* pixels, std::int64_t width, std::int64_t height, std::int64_t first,
                       std::int64_t end) {
    const auto copied = [&](std::int64_t y) {
      const std::uint8_t* row = pixels + y * width * 4;
      return std::vector<std::uint8_t>(row, row + width * 4);
    };
    return {first > 0 ? copied(first - 1) : std::vector<std::uint8_t>{},
            end < height ? copied(end) : std::vector<std::uint8_t>{}};
  }

  // Rows [first, end) of `pixels`, starting at row first.
  OriginalRows(const std::uint8_t* pixels, std::int64_t width, std::int64_t first, std::int64_t end, Edges edges)
      : pixels_(pixels), width_(width), end_(end), edges_(std::move(edges)), y_(first), above_(edges_.above) {
    take(first, row_);
    take(first + 1, below_);
  }

  // Moves on to the next row, before it is rewritten.
  void next() {
    above_.swap(row_);
    row_.swap(below_);
    take(++y_ + 1, below_);
  }

  // Each channel of `pixel` (a pixel of the current row at column x, being given its level) raised to the
  // lowest that channel is among the dark original pixels around it, itself included; inside a dark area, to
  // its own.
  void keepAtMostAsDark(std::uint8_t* pixel, std::int64_t x, bool insideDarkArea) const {
    // A dark pixel already as dark as the level in every channel, as black ink is, puts the floor below it:
    // the level stands.
    const auto belowLevel = [pixel](const std::uint8_t* p) {
      return p[0] <= pixel[0] && p[1] <= pixel[1] && p[2] <= pixel[2] && isDarkSample(p);
    };
    const std::uint8_t* own = row_.data() + x * 4;
    if (belowLevel(own)) return;
    const bool ownDark = isDarkSample(own);
    std::uint8_t lowest[3] = {own[0], own[1], own[2]};
    bool anyDark = ownDark;
    if (!insideDarkArea) {
      const std::int64_t left = std::max<std::int64_t>(x - 1, 0), right = std::min(x + 1, width_ - 1);
      if (!ownDark) lowest[0] = lowest[1] = lowest[2] = 255;
      for (const std::vector<std::uint8_t>* row : {&row_, &above_, &below_}) {
        if (row->empty()) continue;
        for (std::int64_t column = left; column <= right; ++column) {
          const std::uint8_t* candidate = row->data() + column * 4;
          if (belowLevel(candidate)) return;
          if (!isDarkSample(candidate)) continue;
          anyDark = true;
          for (int c = 0; c < 3; ++c) lowest[c] = std::min(lowest[c], candidate[c]);
        }
      }
    }
    if (!anyDark) return;
    for (int c = 0; c < 3; ++c) pixel[c] = std::max(pixel[c], lowest[c]);
  }

 private:
  // Row y as it stands before the pass: from the image while it is this stretch's own, else the copied edge.
  void take(std::int64_t y, std::vector<std::uint8_t>& into) const {
    if (y < end_) {
      const std::uint8_t* row = pixels_ + y * width_ * 4;
      into.assign(row, row + width_ * 4);
    } else {
      into = edges_.below;
    }
  }

  const std::uint8_t* pixels_;
  std::int64_t width_, end_;
  Edges edges_;
  std::int64_t y_ = 0;
  std::vector<std::uint8_t> above_, row_, below_;
};

// Whether every sample of the pixel and of each neighbour inside the image is dark: the pixel lies inside a dark
// fill, picture or the text on them, not on the edge of thin ink, and its tone stands as it is.
bool insideDarkArea(const AliasedCoverage& coverage, std::int64_t width, std::int64_t height, std::int64_t x,
                    std::int64_t y) {
  constexpr std::uint8_t kAllDark = AliasedCoverage::kStepBits;
  if ((coverage.marks[y * width + x] & kAllDark) != kAllDark) return false;
  for (std::int64_t row = std::max<std::int64_t>(y - 1, 0); row <= std::min(y + 1, height - 1); ++row) {
    const std::uint8_t* marks = coverage.marks + row * width;
    for (std::int64_t column = std::max<std::int64_t>(x - 1, 0); column <= std::min(x + 1, width - 1); ++column)
      if ((marks[column] & kAllDark) != kAllDark) return false;
  }
  return true;
}

// Four pixels side by side, where no centre is tested: each near ink (`near`) whose coverage (`marks`) is plain
// and whose colour is neutral takes its aliased level; the others keep their colour. The rule of the loop
// below, without a branch per pixel: a pixel that already is its level is written unchanged. Gives the lanes
// that took a level darker than white, which must still be kept from growing darker than their surroundings.
PixelLanes compositeFour(std::uint8_t* pixels, const std::uint8_t* marks, const std::uint8_t* near) {
  using FourBytes = std::uint8_t __attribute__((vector_size(4)));
  const auto lanesOf = [](const std::uint8_t* bytes) {
    FourBytes four;
    std::memcpy(&four, bytes, sizeof four);
    return __builtin_convertvector(four, PixelLanes);
  };
  const PixelLanes mark = lanesOf(marks);
  const PixelLanes take =
      (lanesOf(near) != 0) & ((mark & AliasedCoverage::kPlain) != 0) & (channelSpreads(pixels) <= kGreySpread);
  const PixelLanes level = aliasedCoverageLevels(mark & AliasedCoverage::kStepBits);
  const PixelLanes levelColour = level * 0x010101 | static_cast<std::int32_t>(0xFF000000u);
  const PixelLanes colour = lanesAt(pixels);
  const PixelLanes result = (take & levelColour) | (~take & colour);
  std::memcpy(pixels, &result, sizeof result);
  return take & (level != 255) & (levelColour != colour);
}

}  // namespace

std::optional<RasterImage> compositeAliasedCoverage(const AliasedCoverage& coverage, const RasterImage& image,
                                                    const std::vector<gfx::Rect>& placements, bool fullFrame,
                                                    const gfx::Rect& renderRect, const gfx::Rect& pageBounds,
                                                    double scale) {
  return compositeAliasedCoverage(coverage, RasterImage(image), placements, fullFrame, renderRect, pageBounds, scale);
}

std::optional<RasterImage> compositeAliasedCoverage(const AliasedCoverage& coverage, RasterImage&& image,
                                                    const std::vector<gfx::Rect>& placements, bool fullFrame,
                                                    const gfx::Rect& renderRect, const gfx::Rect& pageBounds,
                                                    double scale, int workers) {
  const std::int64_t width = image.width(), height = image.height();
  if (coverage.byteCount != static_cast<std::size_t>(width * height)) return std::nullopt;
  std::optional<PassCopy> copy = PassCopy::of(std::move(image));
  if (!copy) return std::nullopt;
  const std::int64_t m = scaledPixelCount(kEdgeMargin, scale);
  const double sx = static_cast<double>(width) / renderRect.width;
  const double sy = static_cast<double>(height) / renderRect.height;
  const bool pageMargins = !fullFrame && sx > 0 && sy > 0;
  const bool centreTests = pageMargins || !placements.empty();
  std::uint8_t* const pixels = copy->pixels();
  // Rows [first, end): each pixel is decided by the coverage alone, so stretches of rows go to several threads.
  const auto compositeRows = [&](std::int64_t first, std::int64_t end, OriginalRows::Edges edges) {
    NearInkRow nearInk(width);
    OriginalRows original(pixels, width, first, end, std::move(edges));
    for (std::int64_t y = first; y < end; original.next(), ++y) {
      // A whole page keeps its pixels within the margin of its edges: those rows and columns are passed over.
      const bool marginRow = fullFrame && (y < m || y >= height - m);
      const std::int64_t left = fullFrame ? std::min(m, width) : 0;
      const std::int64_t right = marginRow ? left : fullFrame ? std::max(width - m, left) : width;
      if (right <= left) continue;
      const std::uint8_t* near = nearInk.mark(coverage, height, y);
      for (std::int64_t x = left; x < right;) {
        // Away from ink, most of a page: sixteen pixels at a time.
        if (x + 16 <= right && !anyLane(lanesAt(near + x))) {
          x += 16;
          continue;
        }
        const std::int64_t end = std::min(x + 16, right);
        if (!centreTests) {
          for (; x + 4 <= end; x += 4) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            const PixelLanes darkened = compositeFour(pixels + at * 4, coverage.marks + at, near + x);
            if (!anyLane(darkened)) continue;
            for (int lane = 0; lane < 4; ++lane) {
              if (!darkened[lane]) continue;
              original.keepAtMostAsDark(pixels + (at + lane) * 4, x + lane,
                                        insideDarkArea(coverage, width, height, x + lane, y));
            }
          }
        }
        for (; x < end; ++x) {
          if (!near[x]) continue;
          const std::size_t at = static_cast<std::size_t>(y * width + x);
          if (!coverage.plain(at)) continue;
          std::uint8_t* pixel = pixels + at * 4;
          // A pixel that already is its aliased level (paper white, mostly) is left as it is.
          const std::uint8_t level = coverage.level(at);
          if (pixel[0] == level && pixel[1] == level && pixel[2] == level && pixel[3] == 255) continue;
          if (channelSpread(pixel) > kGreySpread) continue;
          // The centre is worked out only for the tests that need it.
          if (centreTests) {
            const gfx::Point centre{renderRect.minX() + (x + 0.5) / sx, renderRect.maxY() - (y + 0.5) / sy};
            if (pageMargins && (m > (centre.x - pageBounds.minX()) * sx || m > (pageBounds.maxX() - centre.x) * sx ||
                                m > (pageBounds.maxY() - centre.y) * sy || m > (centre.y - pageBounds.minY()) * sy)) {
              continue;
            }
            if (onPlacement(placements, centre)) continue;
          }
          pixel[0] = pixel[1] = pixel[2] = level;
          pixel[3] = 255;
          if (level != 255) original.keepAtMostAsDark(pixel, x, insideDarkArea(coverage, width, height, x, y));
        }
      }
    }
  };
  // One part runs on this thread alone.
  const std::int64_t parts = std::clamp<std::int64_t>(workers, 1, std::max<std::int64_t>(height, 1));
  const auto firstRowOf = [&](std::int64_t part) { return height * part / parts; };
  std::vector<OriginalRows::Edges> edges;
  for (std::int64_t part = 0; part < parts; ++part)
    edges.push_back(OriginalRows::edgesOf(pixels, width, height, firstRowOf(part), firstRowOf(part + 1)));
  core::parallelFor(static_cast<std::size_t>(parts), [&](std::size_t part) {
    const auto index = static_cast<std::int64_t>(part);
    compositeRows(firstRowOf(index), firstRowOf(index + 1), std::move(edges[part]));
  });
  return std::move(*copy).wrap();
}

}  // namespace raster
