/*
 * Turns process memory figures into log lines, and into a yes or no on whether a worker's
 * projected footprint stays under a fixed limit.
 */
#include "raster/MemoryDiagnostics.h"

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Numbers.h"

namespace raster {

namespace {

constexpr std::int64_t kWorkerPrimedCost = 32 * kMiB;
constexpr std::int64_t kWorkerOpeningCost = 140 * kMiB;
constexpr std::int64_t kWorkerFootprintLimit = 975 * kMiB;

void writeLine(const std::string& line) {
  // The text goes in as an argument, so a percent sign in a tag or detail is not read as a format.
  qCInfo(lcRasterMemory, "%s", line.c_str());
}

std::string number(std::int64_t value) {
  return core::formatInteger(value);
}

}  // namespace

PurgeableTotals purgeableZoneTotals(const core::MemoryFigures& figures) {
  const auto purgeable = figures.purgeable();
  // -1 marks a missing reading, which 0 could not: a zone holding less than 1 MiB also divides
  // down to 0.
  if (!purgeable) return {-1, -1};
  return {purgeable->inUse / kMiB, purgeable->allocated / kMiB};
}

void logMemoryFootprint(std::string_view tag, const core::MemoryFigures& figures) {
  const auto footprint = figures.footprint();
  const std::int64_t footprintMiB = footprint ? *footprint / kMiB : -1;
  const core::MallocUsage heap = figures.mallocUsage();
  const PurgeableTotals purgeable = purgeableZoneTotals(figures);
  if (!lcRasterMemory().isInfoEnabled()) return;
  std::string line(tag);
  line += " footprint " + number(footprintMiB) + " MB malloc " + number(heap.inUse / kMiB) + " MB allocated " +
          number(heap.allocated / kMiB) + " MB purgeable " + number(purgeable.inUseMiB) + "/" +
          number(purgeable.allocatedMiB) + " MB";
  writeLine(line);
}

MemoryProjection projectMemoryFootprint(bool primed, std::int64_t footprint, bool readNow,
                                        const core::MemoryFigures& figures) {
  // A failed reading becomes 0 and so ends in the refusal below.
  if (readNow) footprint = figures.footprint().value_or(0);
  if (footprint < 1) return {footprint, footprint, false};
  const std::int64_t projected = footprint + (primed ? kWorkerPrimedCost : kWorkerOpeningCost);
  // The limit itself is excluded: unprimed, 834 MiB projects to 974 and passes, while 835 reaches
  // 975 and does not.
  return {footprint, projected, projected < kWorkerFootprintLimit};
}

void logRasterPass(std::string_view name, std::int64_t width, std::int64_t height, double seconds,
                   std::string_view detail) {
  // Rounded to the nearest millisecond, so a pass of 0.0004 s is logged as 0 ms.
  const std::int64_t ms = std::llround(seconds * 1000.0);
  if (!lcRasterMemory().isInfoEnabled()) return;
  std::string line = "pass ";
  line += name;
  line += " " + number(width) + "x" + number(height) + " " + number(ms) + " ms ";
  line += detail;
  writeLine(line);
}

}  // namespace raster
