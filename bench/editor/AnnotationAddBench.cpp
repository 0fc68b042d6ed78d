// A highlight added by the mouse on page 1,000 of the 2,000-page file: from the mouse up in the editor view
// until its viewport has painted the page with the highlight, against a bare page view invalidating and
// repainting that page, in the same run. The editor draws the plain way here (no matched rasters), so both
// views do the same drawing work and the figure shows what the editing road adds.
//
//   ./build/test/bench/editor/annotation_add_bench
//
// Counters: times in ms (medians of the iterations), ratios with "Ratio" in their names.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "../ReusedHeapMain.h"
#include "RepaintTiming.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSelection.h"
#include "platform/ui/PageView.h"
#include "platform/ui/UndoManager.h"
#include "support/GeneratedDocuments.h"

namespace {

constexpr int kPage = 999;

using repaintbench::BareView;
using repaintbench::median;
using repaintbench::repaintUntilDrawn;

void BM_HighlightMouseUpToRepaint(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  auto edited = pdf::Document::open(bytes);
  auto bare = pdf::Document::open(bytes);
  ui::UndoManager undo;
  editor::EditorPDFView editor;
  editor.acrobatMatchedRendering = false;
  editor.fitToWindow = false;
  editor.setUndoManager(&undo);
  editor.setTool(editor::EditorTool::highlight);
  BareView plain;
  repaintbench::showPage(editor, edited, kPage);
  repaintbench::showPage(plain, bare, kPage);
  const auto page = edited->page(kPage);
  const QPointF spot = editor.pageToView(gfx::Point{72, 72}, *page);

  std::vector<double> editorTimes, bareTimes;
  auto highlight = [&] {
    editor.setCurrentSelection(pdf::TextSelection::inRect(page, editor.pageBounds(*page)));
    QMouseEvent release(QEvent::MouseButtonRelease, spot, editor.viewport()->mapToGlobal(spot), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(editor.viewport(), &release);
    repaintUntilDrawn(editor);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (page->annotations().all().size() != 1) state.SkipWithError("no highlight was added");
    undo.undo();
    repaintUntilDrawn(editor);
    return ms;
  };
  for (auto _ : state) {
    const double ms = highlight();
    editorTimes.push_back(ms);

    const int drawnBefore = plain.drawn;
    QElapsedTimer timer;
    timer.start();
    plain.invalidatePage(*bare->page(kPage));
    repaintUntilDrawn(plain);
    bareTimes.push_back(timer.nsecsElapsed() / 1e6);
    if (plain.drawn == drawnBefore) state.SkipWithError("the bare view did not draw the page again");
    state.SetIterationTime(ms / 1000);
  }
  state.counters["editorMs"] = median(editorTimes);
  state.counters["bareViewMs"] = median(bareTimes);
  state.counters["editorToBareRatio"] = median(editorTimes) / median(bareTimes);
}
BENCHMARK(BM_HighlightMouseUpToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
