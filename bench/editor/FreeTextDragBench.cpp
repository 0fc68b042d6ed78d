// Dragging a text box on page 1,000 of the 2,000-page file with 500 text lines to snap to: each of 200 move
// events from its arrival at the viewport until the viewport has painted the page again (handling, snapping
// and the redraw), against a bare page view invalidating and repainting the same page, in the same run; and
// the snapping alone per event.
//
//   ./build/test/bench/editor/editor_bench --benchmark_filter=FreeTextDrag
//
// Counters: times in ms (medians), the ratio with "Ratio" in its name; snapUs in microseconds.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <cmath>
#include <memory>
#include <vector>

#include "RepaintTiming.h"
#include "editor/EditorPDFView.h"
#include "rastercache/MatchedRasterCache.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/GeneratedDocuments.h"

namespace {

constexpr int kPage = 999;
constexpr int kMoves = 200;
constexpr int kTextLines = 500;

void send(QWidget* viewport, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// 500 lines of 12-point text down the page, as a page full of small print gives.
std::vector<editor::FreeTextEditorMetrics::SnapTarget> textLines() {
  std::vector<editor::FreeTextEditorMetrics::SnapTarget> lines;
  for (int i = 0; i < kTextLines; ++i) {
    const gfx::Rect line{72 + (i % 3) * 160.0, 20 + (i * 1.5), 150, 12};
    lines.push_back({line, line.minY() + 2.6, true});
  }
  return lines;
}

// Where the pointer is at move i: a loop around the start, so the box passes lines and edges on the way.
QPointF pointerAt(QPointF start, int i) {
  const double turn = 2 * M_PI * i / kMoves;
  return start + QPointF(120 * std::sin(turn), 80 * (1 - std::cos(turn)));
}

void BM_FreeTextDrag(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  auto edited = pdf::Document::open(bytes);
  auto bare = pdf::Document::open(bytes);
  const std::shared_ptr<pdf::Page> page = edited->page(kPage);
  auto box = pdf::Annotation::create("FreeText", gfx::Rect{200, 400, 200, 60});
  box->setContents("Zażółć gęślą jaźń");
  page->annotations().add(box);

  editor::EditorPDFView editor;
  editor.fitToWindow = false;
  repaintbench::BareView plain;
  repaintbench::showPage(editor, edited, kPage);
  repaintbench::showPage(plain, bare, kPage);
  editor.cachedTextLineSnaps = editor::EditorPDFView::TextLineSnaps{page->stableID(), textLines()};
  // As in the window: a live step drops the page's rasters, which no longer show the box where it is.
  editor.onPageVisualChange = [&editor](std::shared_ptr<pdf::Page> changed) {
    editor.rasterCache().invalidatePages({changed->index()}, editor.document());
  };

  std::vector<double> dragTimes, bareTimes, snapTimes;
  for (auto _ : state) {
    QWidget* viewport = editor.viewport();
    const QPointF start = editor.pageToView(gfx::Point{box->bounds().midX(), box->bounds().midY()}, *page);
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, start + QPointF(5, 0), Qt::NoButton, Qt::LeftButton);  // past the threshold
    if (editor.alignmentTargets.size() < kTextLines) {
      state.SkipWithError("the drag did not start with the text lines as targets");
      break;
    }
    repaintbench::repaintUntilDrawn(editor);
    QElapsedTimer timer;
    for (int i = 1; i <= kMoves; ++i) {
      timer.restart();
      send(viewport, QEvent::MouseMove, pointerAt(start + QPointF(5, 0), i), Qt::NoButton, Qt::LeftButton);
      repaintbench::repaintUntilDrawn(editor);
      dragTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Snapping alone, over the same rectangles.
    const gfx::Rect startBounds = *editor.moveStartBounds;
    for (int i = 1; i <= kMoves; ++i) {
      const QPointF d = pointerAt({}, i);
      const gfx::Rect proposed = startBounds.offsetBy(d.x(), -d.y());
      timer.restart();
      benchmark::DoNotOptimize(editor.snapDraggedFrame(proposed, *page, Qt::NoModifier, std::nullopt));
      snapTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    send(viewport, QEvent::MouseButtonRelease, pointerAt(start, kMoves), Qt::LeftButton, Qt::NoButton);
    if (editor.freeTextDragActive()) state.SkipWithError("the drag did not end");

    for (int i = 1; i <= kMoves; ++i) {
      const int before = plain.drawn;
      timer.restart();
      plain.invalidatePage(*bare->page(kPage));
      repaintbench::repaintUntilDrawn(plain);
      bareTimes.push_back(timer.nsecsElapsed() / 1e6);
      if (plain.drawn == before) state.SkipWithError("the bare view did not draw the page again");
    }
  }
  const double drag = repaintbench::median(dragTimes), plainMs = repaintbench::median(bareTimes);
  state.counters["dragMsPerMove"] = drag;
  state.counters["bareViewMs"] = plainMs;
  state.counters["dragToBareRatio"] = drag / std::max(1e-9, plainMs);
  state.counters["snapUs"] = repaintbench::median(snapTimes) * 1000;
}
BENCHMARK(BM_FreeTextDrag)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
