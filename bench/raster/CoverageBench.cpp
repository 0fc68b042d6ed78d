// The coverage step of a matched render against a plain MuPDF render of the same page at the same scale,
// both measured in the same run: an A4 page of about 3,000 glyphs in embedded TrueType, on 2 workers, at
// 1.41, 2, 2.83 and 4 pixels per point (each step doubles the area). Counters: both times (the plain one
// warm and cold, see timePlain), the ratios to each, and the peak resident memory one coverage render adds
// (VmHWM reset through /proc/self/clear_refs). Once more at 2 with every sample drawn, for what skipping the pixels without ink saves, and once in full colour,
// for what drawing the page's palette indices one byte a sample saves. And the step's glyph road alone, on
// one thread (BM_GlyphLinesOfPage).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "../ReusedHeapMain.h"
#include "platform/gfx/GlyphOutlineCache.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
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
  twoWorkers.stopAfter = raster::PageRasterizer::RenderStep::coverage;  // the corrective passes have a benchmark of their own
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

// The glyph road of the step alone: the page's glyph fills outlined through the relay, their curves cut as
// MuPDF's centre-of-pixel fill cuts them at 8 x 8 samples a pixel and 2 pixels per point, their lines handed
// to a line fill that only counts them. One thread, the outlines taken from their fonts before the timing (as
// the render's shared cache has them), in one window the height of the page, no filler behind: what cutting
// curves and holding runs cost, apart from the filler and the workers' scheduling. Counter: steps, what one
// page sends the line fill.
constexpr float kGlyphSamplesPerPoint = 2 * 8;
constexpr int kCentreOfPixelLevel = 9;  // MuPDF's antialiasing level of the centre-of-pixel rule

bool beginLines(void*, fz_matrix, fz_colorspace*, const float*, float, fz_color_params) { return true; }
void countLines(void* arg, const gfx::LineStep*, int count) { *static_cast<long*>(arg) += count; }
bool endLines(void*) { return true; }

void BM_GlyphLinesOfPage(benchmark::State& state) {
  const pdf::Reader& reader = *textPage().document->pdf;
  const mupdf::DisplayListRef contents = reader.recordContents(0);
  const gfx::Rect box = *reader.pageBox(0, pdf::Box::media);
  const float scale = kGlyphSamplesPerPoint;
  // Page space (y up) to samples (y down), the page's top left corner at the origin.
  const fz_matrix ctm = {scale, 0, 0, -scale, static_cast<float>(-box.x * scale),
                         static_cast<float>((box.y + box.height) * scale)};
  gfx::GlyphOutlineCache outlines;
  long steps = 0;
  gfx::RelayOptions options;
  options.text = gfx::RelayOptions::Text::outline;
  options.outlines = &outlines;
  options.drawWindow = {0, 0, static_cast<float>(box.width * scale), static_cast<float>(box.height * scale)};
  options.lineFill = {beginLines, countLines, endLines, &steps};
  const auto drawPage = [&] {
    mupdf::guarded([&](fz_context* ctx) {
      const int level = fz_graphics_aa_level(ctx);
      fz_set_graphics_aa_level(ctx, kCentreOfPixelLevel);
      fz_device* target = fz_new_device_of_size(ctx, sizeof(fz_device));
      fz_device* relay = nullptr;
      fz_try(ctx) {
        relay = gfx::newRelayDevice(ctx, target, options);
        fz_run_display_list(ctx, contents.get(), relay, ctm, fz_infinite_rect, nullptr);
        fz_close_device(ctx, relay);
      }
      fz_always(ctx) {
        fz_drop_device(ctx, relay);
        fz_drop_device(ctx, target);
        fz_set_graphics_aa_level(ctx, level);
      }
      fz_catch(ctx) fz_rethrow(ctx);
    });
  };
  drawPage();  // the outlines, taken from their fonts
  const long stepsOfPage = steps;
  for (auto _ : state) drawPage();
  state.counters["steps"] = static_cast<double>(stepsOfPage);
}
BENCHMARK(BM_GlyphLinesOfPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnApplicationHeap(argc, argv); }
