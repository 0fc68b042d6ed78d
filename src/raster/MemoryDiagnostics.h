#pragma once
// Memory measuring and timing lines on the RasterMemory log, shared by the raster cache, the editor view and
// the rasteriser. Figures are measured whether or not info lines are enabled; lines are written only when
// they are. Numbers are written without locale. Any thread may call these.

#include <cstdint>
#include <string_view>

#include "platform/core/MemoryFigures.h"

namespace raster {

constexpr std::int64_t kMiB = 1048576;

// "<tag> footprint F MB malloc M MB allocated A MB purgeable P/Q MB"; F is -1 when the footprint is unreadable.
void logMemoryFootprint(std::string_view tag, const core::MemoryFigures& figures = core::MemoryFigures::system());

// Whole MiB of the purgeable memory in use and allocated; -1/-1 when unreadable.
struct PurgeableTotals {
  std::int64_t inUseMiB = 0;
  std::int64_t allocatedMiB = 0;
};
PurgeableTotals purgeableZoneTotals(const core::MemoryFigures& figures = core::MemoryFigures::system());

// Whether a render may open or use a second worker document: the footprint (read now when asked, else the one
// given) plus what the worker document will cost (32 MiB once primed, 140 MiB before) must stay below 975 MiB.
// An unreadable or non-positive footprint never allows it.
struct MemoryProjection {
  std::int64_t footprint = 0;
  std::int64_t projected = 0;
  bool ok = false;
  friend bool operator==(const MemoryProjection&, const MemoryProjection&) = default;
};
MemoryProjection projectMemoryFootprint(bool primed, std::int64_t footprint, bool readNow,
                                        const core::MemoryFigures& figures = core::MemoryFigures::system());

// "pass <name> <width>x<height> <ms> ms <detail>", the milliseconds rounded half away from zero.
void logRasterPass(std::string_view name, std::int64_t width, std::int64_t height, double seconds,
                   std::string_view detail);

}  // namespace raster
