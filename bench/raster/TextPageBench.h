#pragma once
// What the raster benchmarks share: the A4 page of about 3,000 glyphs in embedded TrueType they render, and
// the plain MuPDF render of it that their figures are measured against.

#include <chrono>

#include "raster/RasterSnapshots.h"

namespace rasterbench {

using Clock = std::chrono::steady_clock;

const raster::RasterPageSnapshot& textPage();
double secondsOf(Clock::time_point start);
// The page drawn by MuPDF into an opaque pixmap at `scale` pixels per point.
void renderPlain(double scale);

}  // namespace rasterbench
