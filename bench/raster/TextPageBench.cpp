#include "TextPageBench.h"

#include <benchmark/benchmark.h>

#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/PageDrawing.h"
#include "raster/CoverageFixtures.h"

namespace rasterbench {

const raster::RasterPageSnapshot& textPage() {
  // Never destroyed: at exit MuPDF's context may be gone before a static document could be dropped.
  static const raster::RasterPageSnapshot& snapshot =
      *new raster::RasterPageSnapshot(rastertest::pageSnapshot(rastertest::textPagePdf(3000), true));
  return snapshot;
}

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void renderPlain(double scale) {
  const gfx::Rect bounds = textPage().bounds;
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(static_cast<int>(bounds.width * scale + 0.5),
                                           static_cast<int>(bounds.height * scale + 0.5), gfx::Rgba::white(),
                                           gfx::PixelOrder::rgba);
  gfx::Context context = gfx::Context::forPixmap(pixmap, scale);
  pdf::PageDrawOptions options;
  pdf::drawPage(context, *textPage().document->pdf, 0, options);
  context.finish();
  benchmark::DoNotOptimize(pixmap.samples());
}

}  // namespace rasterbench
