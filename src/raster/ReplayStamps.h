// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Stamps for the unhinted glyph pass from the widget appearances the program replays, so that replayed field
// values are painted the way page text is: one unhinted outline per glyph, placed where the replay draws it
// and snapped to the image's pixel grid, which is anchored at the render rectangle's corner as for page
// stamps. Runs on the render's thread with its font-owner scope in effect.

#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/RasterSnapshots.h"
#include "raster/UnhintedStamp.h"

namespace raster::PageRasterizer {

// In replay, run and glyph order. A run gives no stamps when it has no drawing font, a character without
// its own glyph, a glyph count or advance count other than its character count, no size, or a fill that is
// not near black. scaleX and scaleY are the image's pixels per point across and up.
std::vector<UnhintedCoverage::Stamp> replayStamps(const std::vector<RasterReplay>& replays, const gfx::Rect& rect,
                                                  double scaleX, double scaleY);

}  // namespace raster::PageRasterizer
