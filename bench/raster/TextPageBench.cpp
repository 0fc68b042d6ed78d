/*
 * Builds one shared text page on first use and draws it through MuPDF into a throwaway pixmap. The
 * timing code runs that draw twice in a row, and the reporting code turns the summed seconds into
 * counters.
 */
#include "TextPageBench.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/PageDrawing.h"
#include "raster/CoverageFixtures.h"

namespace rasterbench {

// The first call builds the document, so call this before starting a clock or the build is timed
// too.
const raster::RasterPageSnapshot& textPage() {
  // Never destroyed: at exit MuPDF's context may be gone before a static document could be dropped.
  static const raster::RasterPageSnapshot& snapshot =
      *new raster::RasterPageSnapshot(rastertest::pageSnapshot(rastertest::textPagePdf(3000), true));
  return snapshot;
}

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void renderPlain(double scale) {
  const gfx::Rect bounds = textPage().bounds;
  // Adding 0.5 before the cast rounds to the nearest pixel: 595.3 points at scale 2 give 1190.6,
  // hence 1191.
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(static_cast<int>(bounds.width * scale + 0.5),
                                           static_cast<int>(bounds.height * scale + 0.5), gfx::Rgba::white(),
                                           gfx::PixelOrder::rgba);
  gfx::Context context = gfx::Context::forPixmap(pixmap, scale);
  pdf::PageDrawOptions options;
  pdf::drawPage(context, *textPage().document->pdf, 0, options);
  context.finish();
  benchmark::DoNotOptimize(pixmap.samples());
}

PlainTimes timePlain(double scale) {
  PlainTimes times;
  // Must precede the first draw: it returns free heap pages to the system.
  malloc_trim(0);
  Clock::time_point start = Clock::now();
  renderPlain(scale);
  times.cold = secondsOf(start);
  start = Clock::now();
  renderPlain(scale);
  times.warm = secondsOf(start);
  return times;
}

void reportPlain(benchmark::State& state, const PlainTimes& plainSums, double measuredSum) {
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plainSums.warm / n * 1000;
  state.counters["plain_cold_ms"] = plainSums.cold / n * 1000;
  // Both sums cover the same iterations, so the count cancels out.
  state.counters["ratio"] = measuredSum / plainSums.warm;
  state.counters["ratio_to_cold"] = measuredSum / plainSums.cold;
}

}  // namespace rasterbench
