// A text box's edit committed with Return on page 1,000 of the 2,000-page file: from the key until the
// viewport has painted the page with the new text, against a bare page view invalidating and repainting that
// page, in the same run.
//
//   ./build/test/bench/editor/box_commit_bench
//
// Counters: times in ms (medians of the iterations), the ratio with "Ratio" in its name.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "../ReusedHeapMain.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "RepaintTiming.h"
#include "support/GeneratedDocuments.h"

namespace {

// Page indexes count from zero, so 999 is page 1,000.
constexpr int kPage = 999;

using repaintbench::BareView;
using repaintbench::median;
using repaintbench::repaintUntilDrawn;

void BM_BoxReturnToRepaint(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  // Two documents from the same bytes: the text box and its edits change only the editor's copy,
  // and the bare view keeps drawing the page as generated.
  auto edited = pdf::Document::open(bytes);
  auto bare = pdf::Document::open(bytes);
  const auto page = edited->page(kPage);
  auto box = pdf::Annotation::create("FreeText", gfx::Rect{72, 600, 300, 60});
  box->setContents("Start");
  page->annotations().add(box);
  editor::EditorPDFView editor;
  editor.fitToWindow = false;
  BareView plain;
  repaintbench::showPage(editor, edited, kPage);
  repaintbench::showPage(plain, bare, kPage);

  std::vector<double> editorTimes, bareTimes;
  int round = 0;
  for (auto _ : state) {
    editor.beginInlineEditing(box);
    auto* field = qobject_cast<QTextEdit*>(editor.inlineEditor());
    if (!field) {
      state.SkipWithError("no editor opened");
      break;
    }
    // The round number makes each committed text differ from the one before, so no round commits
    // unchanged text.
    field->setPlainText(QStringLiteral("Round %1: Zażółć gęślą jaźń").arg(++round));
    // Paints the typed text before the clock starts, so that drawing is not counted as part of the
    // commit.
    repaintUntilDrawn(editor);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(field, &key);
    repaintUntilDrawn(editor);
    const double ms = timer.nsecsElapsed() / 1e6;
    // Both checks run after the time is taken, so they cost the measurement nothing. A box without
    // contents counts as not written.
    if (editor.inlineEditor()) state.SkipWithError("the edit was not committed");
    if (box->contents().value_or("").rfind("Round ", 0) != 0) state.SkipWithError("the text was not written");
    editorTimes.push_back(ms);

    const int bareBefore = plain.drawn;
    timer.restart();
    plain.invalidatePage(*bare->page(kPage));
    repaintUntilDrawn(plain);
    bareTimes.push_back(timer.nsecsElapsed() / 1e6);
    if (plain.drawn == bareBefore) state.SkipWithError("the bare view did not draw the page again");
    // Manual time is in seconds: 12 ms is passed as 0.012. Only the editor's part is reported
    // here; the bare repaint reaches the counters alone.
    state.SetIterationTime(ms / 1000);
    // Qt holds back deleteLater() deletions until control returns to an event loop, which does not
    // happen between rounds. Sending them here, outside the timed parts, keeps such objects from
    // piling up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["editorMs"] = median(editorTimes);
  state.counters["bareViewMs"] = median(bareTimes);
  // The floor keeps the divisor above zero when the bare median is 0.
  state.counters["editorToBareRatio"] = median(editorTimes) / std::max(1e-9, median(bareTimes));
}
BENCHMARK(BM_BoxReturnToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // The platform must be chosen before QApplication is constructed. A platform or display that is
  // already set is left alone.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
