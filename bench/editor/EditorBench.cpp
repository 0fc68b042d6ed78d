// The editor view paging through 50 pages of the 2,000-page file, against a bare page view on the same
// pages, in one run:
//  - ms per page drawn from matched raster hits, from interim images (older rasters scaled) and by the plain
//    route, each also as a ratio to the bare page view (goals: hits at most 0.5x, plain at most 1.5x);
//  - the time from the cache's ready notice to the redrawn page placed;
//  - the peak Pss over the baseline while paging.
// The cache is the editor's own, pre-filled with solid rasters of the exact (hits) or a smaller (interim)
// size; its renderer never delivers, so the routes stay what the run set up.
//
//   ./build/test/bench/editor/editor_bench        (offscreen without a display; xvfb-run -a for X)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "../ReusedHeapMain.h"
#include "../PeakMemory.h"
#include "editor/EditorPDFView.h"
#include "platform/core/ProcessHeap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/BackingRenderer.h"
#include "platform/ui/PageGeometry.h"
#include "raster/RasterOwnedImage.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/MatchedRasterCacheTestPeek.h"
#include "support/GeneratedDocuments.h"

namespace {

constexpr int kPages = 50;
constexpr int kFirstPage = 700;

class BareView : public ui::PageView {
 public:
  ~BareView() override { stopDrawing(); }
};

// A renderer whose renders never arrive: misses stay misses.
class NoRenderer : public rastercache::PageRenderer {
 public:
  std::optional<raster::RasterImage> renderPage(const rastercache::RenderCall&) override { return std::nullopt; }
};

raster::RasterImage whiteImage(int width, int height) {
  namespace owned = raster::RasterOwnedImage;
  const std::size_t bytes = *owned::pixelByteCount(width, height);
  std::uint8_t* pixels = owned::allocateBySizeRule(bytes);
  std::memset(pixels, 0xff, bytes);
  return *owned::wrapPixels(pixels, bytes, width, height, gfx::PixelOrder::bgra);
}

void waitUntilPlaced(ui::PageView& view) {
  do {
    view.viewport()->repaint();
    QApplication::processEvents(QEventLoop::AllEvents, 2);
  } while (view.isDrawing());
}

// Shows each page in turn and waits for its image; ms per page.
double pageThrough(ui::PageView& view, const std::function<void(int)>& before = {}) {
  QElapsedTimer timer;
  timer.start();
  for (int i = kFirstPage; i < kFirstPage + kPages; ++i) {
    view.goToPage(i);
    if (before) before(i);
    waitUntilPlaced(view);
  }
  return double(timer.nsecsElapsed()) / 1e6 / kPages;
}

void show(ui::PageView& view, const std::shared_ptr<pdf::Document>& document) {
  view.resize(400, 500);
  view.setDocument(document);
  // Small enough that the rasters of all the pages fit the cache's 48 MiB.
  view.setScaleFactor(0.6);
  view.show();
  QApplication::processEvents();
  view.goToPage(kFirstPage);
  waitUntilPlaced(view);
}

std::shared_ptr<pdf::Document> bigDocument() {
  return pdf::Document::open(testsupport::twoThousandPageFile());
}

void BM_EditorPaging(benchmark::State& state) {
  benchmemory::PeakMemory peak;
  const double baseline = benchmemory::memoryNow().pss;
  for (auto _ : state) {
    benchmemory::MemorySampler sampler(peak);
    double bareMs = 0;
    {
      BareView bare;
      show(bare, bigDocument());
      bareMs = pageThrough(bare);
    }

    rastercache::MatchedRasterCache::Environment environment;
    environment.renderer = std::make_shared<NoRenderer>();
    rastercache::MatchedRasterCache cache(std::move(environment));
    rastercache::MatchedRasterCacheTestPeek peek(cache);
    auto document = bigDocument();
    editor::EditorPDFView view(cache);
    view.fitToWindow = false;
    show(view, document);
    view.setPagesDisplayAnnotations(false);
    // The pause of entering the window ends.
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);

    const double scale = view.scaleFactor() * view.backingScaleFactor();
    // Every page gets a raster at `at` pixels per point before the run.
    const auto fill = [&](double at) {
      for (int index = kFirstPage; index < kFirstPage + kPages; ++index) {
        auto page = view.page(index);
        // The transform the page's backing is drawn with.
        const ui::PageGeometry geometry = ui::pageGeometry(*page, view.displayBox());
        const QRect device(0, 0, int(std::ceil(geometry.displaySize().width * at - 1e-6)),
                           int(std::ceil(geometry.displaySize().height * at - 1e-6)));
        const auto grid =
            raster::RasterScale::deviceGrid(view.pageBounds(*page), ui::userToRegionPixels(geometry, at, device));
        if (!grid) continue;
        const auto key = peek.currentKey(page->stableID(), int(grid->pixelWidth), int(grid->pixelHeight),
                                         int(grid->phaseX), int(grid->phaseY), -1, -1, 1);
        peek.store(key, grid->pixelWidth * grid->pixelHeight * 4,
                   whiteImage(int(grid->pixelWidth), int(grid->pixelHeight)));
      }
    };
    // The page as if never shown: drawn afresh, as the bare view draws each page once.
    const auto afresh = [&](int index) {
      view.publishDrawState();
      view.invalidatePage(*view.page(index));
    };
    const double plainMs = pageThrough(view, afresh);
    fill(scale * 0.75);
    const double interimMs = pageThrough(view, afresh);
    fill(scale);
    const double hitMs = pageThrough(view, afresh);

    // Ready notice to the page drawn again, from a hit.
    QElapsedTimer ready;
    ready.start();
    emit cache.matchedRasterReady();
    waitUntilPlaced(view);
    const double readyMs = double(ready.nsecsElapsed()) / 1e6;

    state.counters["bareMsPerPage"] = bareMs;
    state.counters["hitMsPerPage"] = hitMs;
    state.counters["interimMsPerPage"] = interimMs;
    state.counters["plainMsPerPage"] = plainMs;
    state.counters["hitRatio"] = hitMs / bareMs;
    state.counters["interimRatio"] = interimMs / bareMs;
    state.counters["plainRatio"] = plainMs / bareMs;
    state.counters["readyToRepaintMs"] = readyMs;
    view.stopDrawing();
  }
  state.counters["peakPssOverBaselineMiB"] = peak.peak().pss - baseline;
}
BENCHMARK(BM_EditorPaging)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  core::keepFreedHeapMemory();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
