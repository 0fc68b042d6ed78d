// Page Down through 100 pages of the 2,000-page file, the key sent to the window as the user's key arrives,
// against a bare page view turning the same pages by its own Page Down, in one run:
//  - ms from the key press to the new page's first image on screen (the editor draws it plain, during the pause
//    after the turn), and that as a ratio to the bare view (goal: at most 1.5x);
//  - ms from the key press to the page drawn again from its matched raster (the pause, the render, the redraw).
// The editor's cache is its own, on the matched rasteriser and the system clock.
//
//   ./build/test/bench/editor/editor_bench --benchmark_filter=PageDown   (offscreen; xvfb-run -a for X)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

#include "RepaintTiming.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "rastercache/MatchedRasterCache.h"
#include "support/GeneratedDocuments.h"

namespace {

constexpr int kTurns = 100;
constexpr int kFirstPage = 900;
const QSize kViewSize(600, 780);

std::shared_ptr<pdf::Document> bigDocument() { return pdf::Document::open(testsupport::twoThousandPageFile()); }

void showAt(ui::PageView& view, int pageIndex) {
  view.resize(kViewSize);
  view.show();
  view.activateWindow();
  (void)QTest::qWaitForWindowActive(&view);
  view.setFocus(Qt::OtherFocusReason);
  view.goToPage(pageIndex);
  repaintbench::repaintUntilDrawn(view);
}

// The key as the window gets it; ms until `shown` holds.
template <class Shown>
double keyToShown(ui::PageView& view, const Shown& shown) {
  QElapsedTimer timer;
  timer.start();
  QTest::keyClick(view.windowHandle(), Qt::Key_PageDown);
  shown();
  return double(timer.nsecsElapsed()) / 1e6;
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return values.empty() ? 0 : sum / double(values.size());
}

void BM_PageDownToPaint(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> bare;
    {
      repaintbench::BareView view;
      view.setDocument(bigDocument());
      view.setAutoScales(true);
      showAt(view, kFirstPage);
      for (int turn = 0; turn < kTurns; ++turn)
        bare.push_back(keyToShown(view, [&] { repaintbench::repaintUntilDrawn(view); }));
      if (view.currentPageIndex() != kFirstPage + kTurns) state.SkipWithError("the bare view did not turn every page");
    }

    rastercache::MatchedRasterCache cache{rastercache::MatchedRasterCache::Environment{}};
    editor::EditorPDFView view(cache);
    view.setDocument(bigDocument());
    bool rasterReady = false;
    // Only a raster that arrives after the pause is the new page's: the turn cancelled what was asked before.
    QObject::connect(&cache, &rastercache::MatchedRasterCache::matchedRasterReady, &view,
                     [&] { rasterReady = rasterReady || !view.suppressingMatchedRaster(); });
    showAt(view, kFirstPage);
    std::vector<double> firstPaint;
    std::vector<double> rasterPaint;
    for (int turn = 0; turn < kTurns; ++turn) {
      QElapsedTimer timer;
      timer.start();
      rasterReady = false;
      firstPaint.push_back(keyToShown(view, [&] { repaintbench::repaintUntilDrawn(view); }));
      // The pause after the turn ends, the raster is asked for, arrives and is drawn.
      while (!rasterReady || view.suppressingMatchedRaster() || cache.running || !cache.high.empty() ||
             view.isDrawing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      repaintbench::repaintUntilDrawn(view);
      rasterPaint.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (view.currentPageIndex() != kFirstPage + kTurns) state.SkipWithError("the editor did not turn every page");
    view.stopDrawing();

    state.counters["bareMsPerPage"] = mean(bare);
    state.counters["firstPaintMsPerPage"] = mean(firstPaint);
    state.counters["firstPaintRatio"] = mean(firstPaint) / mean(bare);
    state.counters["firstPaintMedianRatio"] = repaintbench::median(firstPaint) / repaintbench::median(bare);
    state.counters["rasterPaintMsPerPage"] = mean(rasterPaint);
    state.counters["rasterPaintMedianMs"] = repaintbench::median(rasterPaint);
  }
}
BENCHMARK(BM_PageDownToPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
