// The coverage step of a matched render against a plain MuPDF render of the same page at the same scale,
// both measured in the same run: an A4 page of about 3,000 glyphs in embedded TrueType, on 2 workers, at
// 1.41, 2, 2.83 and 4 pixels per point (each step doubles the area). Counters: both times (the plain one
// warm and cold, see timePlain), the ratios to each, and the peak resident memory one coverage render adds
// (VmHWM reset through /proc/self/clear_refs). Once more at 2 with every sample drawn, for what skipping the pixels without ink saves, and once in full colour,
// for what drawing the page's palette indices one byte a sample saves.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "../ReusedHeapMain.h"
#include "platform/pdf/Reader.h"
#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"
#include "TextPageBench.h"

namespace {

using rasterbench::Clock;
using rasterbench::PlainTimes;
using rasterbench::reportPlain;
using rasterbench::timePlain;
using rasterbench::secondsOf;
using rasterbench::textPage;

std::int64_t residentKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void renderCoverage(double scale, bool everySample = false, bool fullColour = false) {
  raster::PageRasterizer::RenderRequest request;
  request.dpi = scale * 72;
  raster::CancelFlag cancel;
  raster::PageRasterizer::RenderTuning twoWorkers{raster::PageRasterizer::kBandBudget, 2, everySample};
  twoWorkers.stopAfter = "coverage";  // the corrective passes have a benchmark of their own
  twoWorkers.fullColour = fullColour;
  auto image = raster::PageRasterizer::render(textPage(), request, cancel, twoWorkers);
  benchmark::DoNotOptimize(image);
}

void BM_CoverageAgainstPlain(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100;
  double coverage = 0;
  PlainTimes plain;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    renderCoverage(scale);
    coverage += secondsOf(start);
    const PlainTimes times = timePlain(scale);
    plain.cold += times.cold;
    plain.warm += times.warm;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["coverage_ms"] = coverage / n * 1000;
  reportPlain(state, plain, coverage);

  const std::int64_t before = residentKiB("VmRSS:");
  resetPeak();
  renderCoverage(scale);
  state.counters["peak_above_MB"] = static_cast<double>(residentKiB("VmHWM:") - before) / 1024;
}
BENCHMARK(BM_CoverageAgainstPlain)->Arg(141)->Arg(200)->Arg(283)->Arg(400)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same page at 2 pixels per point drawn another way (0: every sample cleared, drawn and reduced, also
// where nothing can draw; 1: in full colour, four bytes a sample), against the plain render.
void BM_OtherWayAgainstPlain(benchmark::State& state) {
  const bool everySample = state.range(0) == 0;
  double other = 0;
  PlainTimes plain;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    renderCoverage(2, everySample, !everySample);
    other += secondsOf(start);
    const PlainTimes times = timePlain(2);
    plain.cold += times.cold;
    plain.warm += times.warm;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[everySample ? "every_sample_ms" : "full_colour_ms"] = other / n * 1000;
  reportPlain(state, plain, other);
}
BENCHMARK(BM_OtherWayAgainstPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnApplicationHeap(argc, argv); }
