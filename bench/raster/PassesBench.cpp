// The corrective passes of a matched render, each on the coverage image of an A4 page of about 3,000 glyphs
// at 2 pixels per point, against a plain MuPDF render of the same page at the same scale in the same run.
// Counters: each pass's time, the plain render's (with its pages in place, see timePlain), and each pass's
// ratio to it. The unhinted glyph pass is
// timed in its three parts (layout: reading the page's text into stamps; reference: the page drawn without
// the stamped glyphs; paint: the sample masks, coverage and composite), with the share of samples that took
// the exact test, in wall time and in the process's processor time (the figure to read on a busy machine).
// The dotted glyph pass is timed over the same page with large dotted replays laid over it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "../ReusedHeapMain.h"
#include "platform/pdf/Reader.h"
#include "raster/AliasedTextPass.h"
#include "raster/BandPage.h"
#include "raster/ColorTable.h"
#include "raster/ContentPlacements.h"
#include "raster/ContentText.h"
#include "raster/CoverageFixtures.h"
#include "raster/DottedFontFixture.h"
#include "raster/DottedGlyphPass.h"
#include "raster/FrameEdgeCorrection.h"
#include "raster/PageFontFaces.h"
#include "raster/PagePalette.h"
#include "raster/PageRasterizer.h"
#include "raster/PassCopy.h"
#include "raster/TextInterpreter.h"
#include "raster/UnhintedPaint.h"
#include "raster/UnhintedReference.h"
#include "TextPageBench.h"

namespace {

using rasterbench::Clock;
using rasterbench::renderPlain;
using rasterbench::timePlain;
using rasterbench::secondsOf;
using rasterbench::textPage;
constexpr double kScale = 2;

raster::RasterImage coverageImage() {
  raster::PageRasterizer::RenderRequest request;
  request.dpi = kScale * 72;
  raster::PageRasterizer::RenderTuning tuning;
  tuning.stopAfter = raster::PageRasterizer::RenderStep::coverage;
  raster::CancelFlag cancel;
  return *raster::PageRasterizer::render(textPage(), request, cancel, tuning);
}

// As a render on two workers runs it: one byte a sample through the page's palette, bands on both workers,
// and the image handed over as the only owner of its pixels.
std::optional<raster::RasterImage> aliasedText(raster::RasterImage&& image,
                                               const raster::PageRasterizer::BandPage& page,
                                               const raster::PageRasterizer::PagePalette& palette) {
  const raster::ContentText content = raster::UnhintedCoverage::contentText(*textPage().document->pdf, 0);
  const std::vector<gfx::Rect> placements = raster::imagePlacements(content.view());
  const auto coverage = raster::aliasedBandCoverage(page, image.width(), image.height(), placements,
                                                    raster::kAliasedByteBudget, {}, textPage().bounds, &palette, 2);
  return raster::compositeAliasedCoverage(*coverage, std::move(image), placements, true, textPage().bounds,
                                          textPage().bounds, kScale, 2);
}

void BM_PassesAgainstPlain(benchmark::State& state) {
  const raster::RasterImage image = coverageImage();
  const auto page = raster::PageRasterizer::recordBandPage(*textPage().document->pdf, 1);
  const auto palette = raster::PageRasterizer::collectPagePalette([&](fz_device* device) {
    raster::PageRasterizer::drawBandPage(device, fz_identity, fz_infinite_rect, *page);
  });
  if (!palette) std::abort();
  double print = 0, text = 0, frame = 0, plain = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(raster::applyColorTable(image));
    print += secondsOf(start);
    std::optional<raster::RasterImage> owned = std::move(*raster::PassCopy::of(image)).wrap();
    start = Clock::now();
    benchmark::DoNotOptimize(aliasedText(std::move(*owned), *page, *palette));
    text += secondsOf(start);
    start = Clock::now();
    benchmark::DoNotOptimize(raster::FrameEdgeCoverage::apply(image, raster::FrameEdgeCoverage::Edges::all(),
                                                              {}, kScale));
    frame += secondsOf(start);
    plain += timePlain(kScale).warm;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["print_ms"] = print / n * 1000;
  state.counters["text_ms"] = text / n * 1000;
  state.counters["frame_ms"] = frame / n * 1000;
  state.counters["plain_ms"] = plain / n * 1000;
  state.counters["print_ratio"] = print / plain;
  state.counters["text_ratio"] = text / plain;
  state.counters["frame_ratio"] = frame / plain;
}
BENCHMARK(BM_PassesAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

// Wall and processor time of the stretches of a run. The processor time (of every thread of the process) is
// reported beside the wall time: on a busy shared machine the wall time of a stretch grows with the load,
// while its processor time stays near what a quiet machine shows.
struct Stretch {
  double wall = 0;
  double cpu = 0;
};

class Stopwatch {
 public:
  Stopwatch() { restart(); }
  void restart() {
    wall_ = Clock::now();
    cpu_ = processorSeconds();
  }
  // Adds the time since the last restart or addTo to `stretch`, and starts the next stretch.
  void addTo(Stretch& stretch) {
    stretch.wall += secondsOf(wall_);
    stretch.cpu += processorSeconds() - cpu_;
    restart();
  }

 private:
  static double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  Clock::time_point wall_;
  double cpu_ = 0;
};

void BM_UnhintedAgainstPlain(benchmark::State& state) {
  namespace unhinted = raster::UnhintedCoverage;
  const raster::RasterImage image = coverageImage();
  const auto page = raster::PageRasterizer::recordBandPage(*textPage().document->pdf, 1);
  const gfx::Rect rect = textPage().bounds;
  Stretch layout, reference, paint, plain, warmPlain;
  unhinted::PaintTotals totals;
  for (auto _ : state) {
    Stopwatch watch;
    const raster::ContentText content = unhinted::contentText(*textPage().document->pdf, 0);
    unhinted::TextRender render;
    render.rect = rect;
    render.scaleX = render.scaleY = render.scale = kScale;
    std::vector<unhinted::Stamp> stamps =
        unhinted::stamps(content.view(), unhinted::pageFaces(*textPage().document->pdf, 0), render);
    watch.addTo(layout);
    const auto paintable =
        unhinted::paintableArea(*page, rect, image.width(), image.height(), stamps, unhinted::boxGrowth(kScale));
    watch.addTo(reference);
    // The driver hands the pass its image as the pixels' only owner and the pass paints it in place: the
    // copy that stands for that image here is made before the clock starts.
    std::optional<raster::RasterImage> owned = std::move(*raster::PassCopy::of(image)).wrap();
    watch.restart();
    unhinted::PaintInputs inputs;
    inputs.fullFrame = true;
    inputs.rect = inputs.bounds = rect;
    inputs.scaleX = inputs.scaleY = inputs.scale = kScale;
    inputs.paintable = &*paintable;
    inputs.totals = &totals;
    benchmark::DoNotOptimize(unhinted::paint(stamps, std::move(*owned), inputs));
    watch.addTo(paint);
    // The plain render's page image gets fresh pages, as a viewer's render of a page does: without this its
    // time would swing with whatever the stretches before it left in the heap (a page of page faults).
    malloc_trim(0);
    watch.restart();
    renderPlain(kScale);
    watch.addTo(plain);
    // Drawn again at once, it finds its pages already faulted in: the fastest a plain render gets, and the
    // strictest peer.
    watch.restart();
    renderPlain(kScale);
    watch.addTo(warmPlain);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["stamps"] = static_cast<double>(totals.stamps);
  state.counters["layout_ms"] = layout.wall / n * 1000;
  state.counters["reference_ms"] = reference.wall / n * 1000;
  state.counters["paint_ms"] = paint.wall / n * 1000;
  state.counters["plain_ms"] = plain.wall / n * 1000;
  state.counters["unhinted_ratio"] = (layout.wall + reference.wall + paint.wall) / plain.wall;
  state.counters["paint_cpu_ms"] = paint.cpu / n * 1000;
  state.counters["plain_cpu_ms"] = plain.cpu / n * 1000;
  state.counters["unhinted_cpu_ratio"] = (layout.cpu + reference.cpu + paint.cpu) / plain.cpu;
  state.counters["warm_plain_cpu_ms"] = warmPlain.cpu / n * 1000;
  state.counters["unhinted_cpu_ratio_to_warm_plain"] = (layout.cpu + reference.cpu + paint.cpu) / warmPlain.cpu;
  state.counters["exact_per_sample"] =
      static_cast<double>(totals.contains) / static_cast<double>(std::max<std::int64_t>(1, totals.contains + totals.skipped));
}
BENCHMARK(BM_UnhintedAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

// The dotted glyph pass over the same coverage image with four replays of 48-point dotted capitals spread over
// the page (the pass draws only the bands they reach), in the driver's way: the image handed over as the
// only owner of its pixels.
void BM_TracingAgainstPlain(benchmark::State& state) {
  const raster::RasterImage image = coverageImage();
  const gfx::Rect rect = textPage().bounds;
  std::vector<raster::RasterReplay> replays;
  for (const double y : {80.0, 300.0, 520.0, 740.0}) {
    forms::AppearanceReplay::Run run;
    run.text = QStringLiteral("HALT LIE");
    run.fontName = QString::fromStdString(rastertest::dottedFontName());
    run.fontSize = 48;
    run.origin = {4, 8};
    run.advances.assign(8, 34);
    forms::AppearanceReplay::Placement placement;
    placement.runs = {run};
    placement.bbox = {0, 0, 300, 50};
    replays.push_back({{60, y - 50, 300, 50}, placement});
  }
  double tracing = 0, plain = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<raster::RasterImage> own = raster::PassCopy::of(image).value().wrap();
    state.ResumeTiming();
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(raster::PageRasterizer::tracePass(replays, std::move(*own), rect, 40, {}));
    tracing += secondsOf(start);
    plain += timePlain(kScale).warm;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tracing_ms"] = tracing / n * 1000;
  state.counters["plain_ms"] = plain / n * 1000;
  state.counters["tracing_ratio"] = tracing / plain;
}
BENCHMARK(BM_TracingAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnApplicationHeap(argc, argv); }
