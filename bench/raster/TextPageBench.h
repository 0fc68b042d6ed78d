#pragma once
// What the raster benchmarks share: the A4 page of about 3,000 glyphs in embedded TrueType they render, and
// the plain MuPDF render of it that their figures are measured against.

#include <chrono>

#include "raster/RasterSnapshots.h"

namespace benchmark {
class State;
}

namespace rasterbench {

using Clock = std::chrono::steady_clock;

const raster::RasterPageSnapshot& textPage();
double secondsOf(Clock::time_point start);
// The page drawn by MuPDF into an opaque pixmap at `scale` pixels per point.
void renderPlain(double scale);

// The plain render timed twice, because its time depends mostly on whether its page image finds its pages
// already faulted in: `cold` with the heap trimmed before it (fresh pages, as a viewer's first render of a page
// gets), `warm` drawn again at once (pages in place: what a viewer that keeps freed memory sees, as this
// application does). Figures are reported against both; the warm one is the peer the goals are held to.
struct PlainTimes {
  double cold = 0;
  double warm = 0;
};
PlainTimes timePlain(double scale);
// Counters plain_ms (warm), plain_cold_ms, ratio (to the warm render) and ratio_to_cold, from the seconds
// summed over the benchmark's iterations: those of the plain renders and those of what is measured against them.
void reportPlain(benchmark::State& state, const PlainTimes& plainSums, double measuredSum);

}  // namespace rasterbench
