// The find bar on a generated 2,000-page text file: Return in the bar to the first match's page painted with
// its highlights, and the first and a repeated search of a word, beside pdftotext FILE - | grep -c WORD in
// the same iterations (the ratio is ours over theirs; at most 0.5 is the aim for the first search).
//
//   QT_QPA_PLATFORM=offscreen ./build/test/bench/app/find_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../ReusedHeapMain.h"
#include "app/AppContext.h"
#include "app/DocumentWindow.h"
#include "app/FindBar.h"
#include "document/PDFFileDocument.h"
#include "document/ScriptedPrompts.h"
#include "editor/EditorPDFView.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/TextSearch.h"
#include "platform/ui/FilePicker.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace {

// Times a word search through the find bar of a real window and, in the same iteration, a
// pdftotext and grep pipeline over the same PDF. The bytes are built object by object, written
// once to a temporary file and opened in a new AppContext for each iteration. Return is pressed
// twice, and a paint counter on the canvas tells when the first result has reached the screen.
// Times are summed over the iterations and become averages and ratios at the end.
constexpr int kPages = 2000;
constexpr int kLinesPerPage = 45;

// Pages of plain text lines; "needle" once on every page from the 1000th on, so the first match is far in.
std::string longPdf() {
  // An object's number is its index plus one: catalog 1, page tree 2, font 3. The page tree stays
  // empty here because its kids are known only after the loop.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    // The number the next pushed object will get; its content stream follows as page + 1. The
    // first page is object 4 with stream 5, the second 6 and 7.
    const int page = int(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    std::string text = "BT /F1 11 Tf 13 TL 60 740 Td\n";
    for (int line = 0; line < kLinesPerPage; ++line) {
      text += "(Page " + std::to_string(p) + ", line " + std::to_string(line) + ": the quick brown fox jumps";
      text += (line == 20 && p >= kPages / 2) ? " over the needle) Tj T*\n" : " over the lazy dog) Tj T*\n";
    }
    text += "ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    // The length covers the text alone, not the line break before endstream.
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  return testsupport::pdfFromObjects(objects);
}

const std::string& longFile() {
  // Must be declared before the path, whose initializer writes into it; being static, it keeps the
  // file for later calls.
  static testsupport::TempDir dir;
  static const std::string path = [] {
    const std::string p = dir.file("find-bench.pdf");
    const std::string bytes = longPdf();
    testsupport::writeBytes(p, {bytes.begin(), bytes.end()});
    return p;
  }();
  return path;
}

// Counts the canvas's paints.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the paint go on to the viewport; true would swallow it.
    return false;
  }
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_FindBarAgainstPdftotext(benchmark::State& state) {
  const std::string command = "pdftotext '" + longFile() + "' - | grep -c needle > /dev/null";
  // A pipeline's status is that of its last command, and grep fails when it counts no line, so a
  // file without the word stops the benchmark here. This run is in no total.
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("pdftotext or grep failed");
    return;
  }
  testsupport::TempDir settingsDir;
  core::Settings::setStorageForTesting(QString::fromStdString(settingsDir.file("RAVAvidir.ini")));
  double firstSearch = 0, painted = 0, again = 0, theirs = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    // The prompts and picker are declared before the context that is given them, so they are
    // destroyed after it.
    documenttest::ScriptedPrompts prompts;
    ui::FilePicker picker;
    app::AppContext context(prompts, picker);
    document::PDFFileDocument* document = context.controller().openFile(QString::fromStdString(longFile()));
    app::DocumentWindow* window = context.windowOf(document);
    if (!window) {
      state.SkipWithError("the file did not open");
      return;
    }
    window->setShowFind(true);
    (void)QTest::qWaitForWindowExposed(window);
    QApplication::processEvents();
    PaintCounter counter;
    window->canvas()->viewport()->installEventFilter(&counter);
    window->findBar()->field()->setText("needle");

    auto start = std::chrono::steady_clock::now();
    QTest::keyClick(window->findBar()->field(), Qt::Key_Return);
    firstSearch += msSince(start);
    // Until the first match's page is painted with its highlights.
    const int before = counter.paints;
    QElapsedTimer wait;
    wait.start();
    // One paint alone is not enough: the canvas must also hold a page backing. The wait ends after
    // 20 s at the latest.
    while ((counter.paints == before || window->canvas()->backingCount() == 0) && wait.elapsed() < 20000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Counted from the same key press as the first search, so this figure includes it.
    painted += msSince(start);
    matches = window->findMatches().matches.size();

    start = std::chrono::steady_clock::now();
    QTest::keyClick(window->findBar()->field(), Qt::Key_Return);
    again += msSince(start);

    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext or grep failed");
    theirs += msSince(start);
    // The counter was declared after the context and is destroyed before it, so the filter comes
    // off while both exist.
    window->canvas()->viewport()->removeEventFilter(&counter);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["first_search_ms"] = firstSearch / runs;
  state.counters["first_page_painted_ms"] = painted / runs;
  state.counters["search_again_ms"] = again / runs;
  state.counters["pdftotext_ms"] = theirs / runs;
  // Ratios are taken from the totals, as the number of runs cancels out: 300 ms against 900 ms
  // gives 0.33.
  state.counters["first_ratio"] = theirs > 0 ? firstSearch / theirs : 0;
  state.counters["again_ratio"] = theirs > 0 ? again / theirs : 0;
}
// The benchmark's own time covers a whole iteration, opening the file included; the separate steps
// are found only in the counters.
BENCHMARK(BM_FindBarAgainstPdftotext)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so the default has to be set before
  // that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
