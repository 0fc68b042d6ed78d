#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/core/ParallelFor.h"
#include "raster/AliasedTextPass.h"
#include "raster/PassCopy.h"
#include "raster/ScaledPixelCount.h"
#include "raster/WhiteRuns.h"

namespace raster {
namespace {

// Thin text needs a margin of 48 pixels at 2 pixels per point from any page edge, where frame lines live.
constexpr std::int64_t kEdgeMargin = 48;

// Whether the `Pixels` levels from `levels` are all 255: no sample of those pixels was dark.
template <std::int64_t Pixels>
bool isUnlevelledRun(const std::uint8_t* levels) {
  std::uint32_t all = ~std::uint32_t{0};
  for (std::int64_t at = 0; at < Pixels; at += 4) {
    std::uint32_t four;
    std::memcpy(&four, levels + at, sizeof four);
    all &= four;
  }
  return all == ~std::uint32_t{0};
}

// Whether the `Pixels` pixels from `pixel` are paper white that stays white: their levels are all 255.
template <std::int64_t Pixels>
bool isPaperRun(const std::uint8_t* pixel, const std::uint8_t* levels) {
  for (std::int64_t at = 0; at < Pixels; at += 4)
    if (!isWhiteRun(pixel + at * 4)) return false;
  return isUnlevelledRun<Pixels>(levels);
}

bool inkedAround(const AliasedCoverage& coverage, std::int64_t width, std::int64_t height, std::int64_t x,
                 std::int64_t y) {
  for (std::int64_t ny = std::max<std::int64_t>(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
    for (std::int64_t nx = std::max<std::int64_t>(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
      if (coverage.inked[ny * width + nx]) return true;
    }
  }
  return false;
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
  std::uint8_t* const pixels = copy->pixels();
  // Rows [first, end): each pixel is decided by the coverage alone, so stretches of rows go to several threads.
  const auto compositeRows = [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t y = first; y < end; ++y) {
      // A whole page keeps its pixels within the margin of its edges: those rows and columns are passed over.
      const bool marginRow = fullFrame && (y < m || y >= height - m);
      const std::int64_t left = fullFrame ? std::min(m, width) : 0;
      const std::int64_t right = marginRow ? left : fullFrame ? std::max(width - m, left) : width;
      std::uint8_t* pixel = pixels + static_cast<std::size_t>(y * width + left) * 4;
      for (std::int64_t x = left; x < right; ++x, pixel += 4) {
        const std::size_t at = static_cast<std::size_t>(y * width + x);
        // Paper that stays paper, most of a page: sixteen pixels at a time between lines of text, else four.
        if (x + 16 <= right && isPaperRun<16>(pixel, coverage.levels + at)) {
          x += 15;
          pixel += 60;
          continue;
        }
        if (x + 4 <= right && isPaperRun<4>(pixel, coverage.levels + at)) {
          x += 3;
          pixel += 12;
          continue;
        }
        if (!coverage.plain[at]) continue;
        // A pixel that already is its aliased level (paper white, mostly) is left as it is.
        const std::uint8_t level = coverage.levels[at];
        if (pixel[0] == level && pixel[1] == level && pixel[2] == level && pixel[3] == 255) continue;
        if (std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}) > 18) continue;
        // The centre is worked out only for the tests that need it.
        if (pageMargins || !placements.empty()) {
          const gfx::Point centre{renderRect.minX() + (x + 0.5) / sx, renderRect.maxY() - (y + 0.5) / sy};
          if (pageMargins && (m > (centre.x - pageBounds.minX()) * sx || m > (pageBounds.maxX() - centre.x) * sx ||
                              m > (pageBounds.maxY() - centre.y) * sy || m > (centre.y - pageBounds.minY()) * sy)) {
            continue;
          }
          if (onPlacement(placements, centre)) continue;
        }
        if (!inkedAround(coverage, width, height, x, y)) continue;
        pixel[0] = pixel[1] = pixel[2] = level;
        pixel[3] = 255;
      }
    }
  };
  // One part runs on this thread alone.
  const std::int64_t parts = std::clamp<std::int64_t>(workers, 1, std::max<std::int64_t>(height, 1));
  core::parallelFor(static_cast<std::size_t>(parts), [&](std::size_t part) {
    const auto index = static_cast<std::int64_t>(part);
    compositeRows(height * index / parts, height * (index + 1) / parts);
  });
  return std::move(*copy).wrap();
}

}  // namespace raster
