// A highlight added by the mouse on page 1,000 of the 2,000-page file: from the mouse up until the viewport
// has painted the page with the highlight, against a bare page view invalidating and repainting that page,
// in the same run. The editor path is taken twice: as the editor view does it (the pages laid out again,
// which reads every page, then the page redrawn) and with the page redrawn alone, to show what the layout
// costs.
//
//   ./build/test/bench/editor/annotation_add_bench
//
// Counters: times in ms (medians of the iterations), ratios with "Ratio" in their names.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "editor/ToolTestView.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSelection.h"
#include "platform/ui/PageView.h"
#include "RepaintTiming.h"
#include "support/GeneratedDocuments.h"

namespace {

constexpr int kPage = 999;

// Both views count the pages they draw, to be sure each measurement includes the drawing.
class EditorLikeView : public editortest::ToolTestView {
 public:
  bool relayout = true;
  std::atomic<int> drawn{0};
  void drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    ++drawn;
    editortest::ToolTestView::drawPage(page, context, drawing);
  }
  void annotationsChanged(pdf::Page& page) override {
    if (relayout) layoutDocumentView();
    invalidatePage(page);
  }
};

using repaintbench::BareView;
using repaintbench::median;
using repaintbench::repaintUntilDrawn;

void BM_HighlightMouseUpToRepaint(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  auto edited = pdf::Document::open(bytes);
  auto bare = pdf::Document::open(bytes);
  ui::UndoManager undo;
  EditorLikeView editor;
  editor.undo = &undo;
  editor.setTool(editor::EditorTool::highlight);
  BareView plain;
  repaintbench::showPage(editor, edited, kPage);
  repaintbench::showPage(plain, bare, kPage);
  const auto page = edited->page(kPage);
  const QPointF spot = editor.pageToView(gfx::Point{72, 72}, *page);

  std::vector<double> withLayout, pageOnly, bareTimes;
  auto highlight = [&](bool relayout) {
    editor.relayout = relayout;
    editor.setCurrentSelection(pdf::TextSelection::inRect(page, editor.pageBounds(*page)));
    QMouseEvent release(QEvent::MouseButtonRelease, spot, editor.viewport()->mapToGlobal(spot), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    const int drawnBefore = editor.drawn;
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(editor.viewport(), &release);
    repaintUntilDrawn(editor);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (page->annotations().all().size() != 1) state.SkipWithError("no highlight was added");
    if (editor.drawn == drawnBefore) state.SkipWithError("the page was not drawn again");
    undo.undo();
    repaintUntilDrawn(editor);
    return ms;
  };
  for (auto _ : state) {
    const double ms = highlight(true);
    withLayout.push_back(ms);
    pageOnly.push_back(highlight(false));

    const int drawnBefore = plain.drawn;
    QElapsedTimer timer;
    timer.start();
    plain.invalidatePage(*bare->page(kPage));
    repaintUntilDrawn(plain);
    bareTimes.push_back(timer.nsecsElapsed() / 1e6);
    if (plain.drawn == drawnBefore) state.SkipWithError("the bare view did not draw the page again");
    state.SetIterationTime(ms / 1000);
  }
  state.counters["editorMs"] = median(withLayout);
  state.counters["editorWithoutLayoutMs"] = median(pageOnly);
  state.counters["bareViewMs"] = median(bareTimes);
  state.counters["editorToBareRatio"] = median(withLayout) / median(bareTimes);
  state.counters["withoutLayoutToBareRatio"] = median(pageOnly) / median(bareTimes);
}
BENCHMARK(BM_HighlightMouseUpToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
