/*
 * Does the arithmetic for drawing a page in supersampled bands: buffer sizes, row ranges, pixel
 * extents, glyph size and worker count. The functions share no state; the sample rows from
 * bandSampleRows feed bandStripRows.
 */
#include "raster/CoveragePlan.h"

#include <algorithm>
#include <cmath>

#include "raster/DeviceRounding.h"

namespace raster::PageRasterizer {

std::optional<CoveragePlan> coveragePlan(std::int64_t width, std::int64_t height, std::int64_t budget) {
  if (width < 1 || height < 1 || budget < 1) return std::nullopt;
  CoveragePlan plan;
  std::int64_t sampleHeight = 0;
  if (__builtin_mul_overflow(width, kSupersampling * kSampleBytes, &plan.sampleRowBytes) ||
      __builtin_mul_overflow(height, kSupersampling, &sampleHeight))
    return std::nullopt;
  plan.rowsInBudget = budget / plan.sampleRowBytes;
  // A budget too small for one output row still gets a band of one row.
  plan.bandRows = plan.rowsInBudget >= kSupersampling ? plan.rowsInBudget / kSupersampling : 1;
  // The overlap above and below comes on top of the budgeted rows, capped at the image's sample
  // height.
  plan.bufferRows = std::min(plan.bandRows * kSupersampling + 2 * kBandOverlap, sampleHeight);
  if (__builtin_mul_overflow(plan.bufferRows, plan.sampleRowBytes, &plan.bandBytes)) return std::nullopt;
  return plan;
}

BandSampleRows bandSampleRows(std::int64_t firstRow, std::int64_t endRow, std::int64_t height) {
  BandSampleRows rows;
  rows.first = firstRow * kSupersampling;
  rows.ownEnd = endRow * kSupersampling;
  rows.top = std::max<std::int64_t>(rows.first - kBandOverlap, 0);
  rows.bottom = std::min(rows.ownEnd + kBandOverlap, height * kSupersampling);
  return rows;
}

BandStripRows bandStripRows(const BandSampleRows& rows, std::int64_t height) {
  // Rounds up to a strip's top row. A strip belongs to the band holding its top row, so adjoining
  // bands neither repeat nor skip one.
  const auto nextStripTop = [](std::int64_t row) { return (row + kStripRows - 1) / kStripRows * kStripRows; };
  const std::int64_t first = nextStripTop(rows.first);
  // No strip starts in this band, so its range is empty.
  if (first >= rows.ownEnd) return {first, first};
  return {first, std::min(nextStripTop(rows.ownEnd), height * kSupersampling)};
}

std::optional<std::int64_t> pixelExtent(std::optional<std::int64_t> given, double points, double dpi) {
  if (given) {
    if (*given < 1) return std::nullopt;
    return given;
  }
  // 612 points at 144 dpi give 1224 pixels; tiny pages still get 1.
  const std::optional<std::int64_t> rounded = roundedPixels(points * dpi / 72);
  if (!rounded) return std::nullopt;
  return std::max<std::int64_t>(1, *rounded);
}

bool sameRect(const gfx::Rect& a, const gfx::Rect& b) {
  return std::abs(a.minX() - b.minX()) < 0.5 && std::abs(a.minY() - b.minY()) < 0.5 &&
         std::abs(a.standardized().width - b.standardized().width) < 0.5 &&
         std::abs(a.standardized().height - b.standardized().height) < 0.5;
}

double largeGlyphSize(double scale) {
  const double relative = scale / 2;
  // Scale 2 gives 40, scale 4 gives 20 and scale 1 gives 80; zero or negative scales also take 40,
  // which avoids dividing by zero.
  if (relative <= 0 || std::abs(relative - 1) <= 0.001) return 40;
  return 40 / relative;
}

int workerCount(std::int64_t pixelCount, bool hasWorkerPage, bool projectionOk) {
  return pixelCount >= kTwoWorkerPixels && hasWorkerPage && projectionOk ? 2 : 1;
}

}  // namespace raster::PageRasterizer
