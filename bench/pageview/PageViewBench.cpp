// The page view against plain MuPDF and the tools users compare it with, in one run:
//  - first page: from handing a document to the view until its first page is on screen, against a plain
//    MuPDF render of the same A4 text page at the same pixel scale;
//  - heavy page: a page of 600,000 filled triangles drawn on the workers; the main thread's longest gap
//    between events meanwhile, as a ratio to the page's draw time (the window keeps answering);
//  - select all then copy of the 2,000-page file against `pdftotext FILE -`, with the longest main-thread gap;
//  - memory: RSS while paging 300 pages of the 2,000-page file and after 30 s idle; with a display and
//    zathura and xdotool installed, zathura's peak paging the same pages (run under xvfb-run for that).
//
//   xvfb-run -a ./build/test/bench/pageview/pageview_bench
//
// The figures are counters: ratios with "Ratio" in their names, memory in MiB, gaps in ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "../PeakMemory.h"
#include "platform/core/Bytes.h"
#include "platform/core/ProcessHeap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/ui/PageView.h"
#include "support/GeneratedDocuments.h"
#include "support/PdfFromObjects.h"

namespace {

core::Bytes onePage(const std::string& content, const std::string& resources = "") {
  return core::bytesOf(testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << " + resources +
          " >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"}));
}

// One A4 page of running text: 64 lines of 10-point Helvetica.
core::Bytes a4TextPage() {
  const std::string words =
      "The quick brown fox jumps over the lazy dog while seven wizards quietly box jaded liquor jugs. ";
  std::string content = "BT /F1 10 Tf 12 TL 56 790 Td\n";
  for (int line = 0; line < 64; ++line) {
    const size_t from = size_t(line * 7) % words.size();
    std::string text = (words + words).substr(from, 92);
    content += "(" + text + ") '\n";
  }
  content += "ET\n";
  return onePage(content, "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>");
}

// One A4 page of 600,000 small filled triangles in changing colours.
core::Bytes heavyPage() {
  std::string content;
  content.reserve(600'000 * 36);
  for (int i = 0; i < 600'000; ++i) {
    const int x = 10 + (i * 7) % 570, y = 10 + (i * 13) % 820;
    if (i % 100 == 0) content += "0." + std::to_string((i / 100) % 10) + " 0.3 0.6 rg\n";
    content += std::to_string(x) + ' ' + std::to_string(y) + " m " + std::to_string(x + 4) + ' ' + std::to_string(y) +
               " l " + std::to_string(x + 2) + ' ' + std::to_string(y + 3) + " l f\n";
  }
  return onePage(content);
}

class TimedView : public ui::PageView {
 public:
  ~TimedView() override { stopDrawing(); }
  std::atomic<int> pagesDrawn{0};

 protected:
  void drawPagePost(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    ++pagesDrawn;
    ui::PageView::drawPagePost(page, context, drawing);
  }
};

// Fitted in a 900 x 1200 window, as the viewer window shows it.
void showFitted(ui::PageView& view) {
  view.resize(900, 1200);
  view.setAutoScales(true);
  view.show();
  // On a real display the window is mapped later: paints before that draw nothing.
  QElapsedTimer waited;
  waited.start();
  while ((!view.windowHandle() || !view.windowHandle()->isExposed()) && waited.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::processEvents();
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Runs the event loop until `done`, noting the longest turn of the main thread (ms).
template <class Done>
double runEventsUntil(Done done, double& longestGap) {
  const auto start = Clock::now();
  auto last = Clock::now();
  while (!done()) {
    QApplication::processEvents(QEventLoop::AllEvents);
    const auto now = Clock::now();
    longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    if (msSince(start) > 600'000) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    last = Clock::now();
  }
  return msSince(start);
}

// The pixel scale the view uses for the page in a 900 x 1200 window, fitted.
double fittedPixelScale() {
  TimedView view;
  view.resize(900, 1200);
  view.setAutoScales(true);
  view.setDocument(pdf::Document::open(a4TextPage()));
  return view.scaleFactor() * view.backingScaleFactor();
}

void BM_PageViewFirstPage(benchmark::State& state) {
  const core::Bytes bytes = a4TextPage();
  TimedView view;
  showFitted(view);
  int notDrawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto document = pdf::Document::open(bytes);
    const int before = view.pagesDrawn;
    state.ResumeTiming();
    view.setDocument(document);
    view.viewport()->repaint();
    double gap = 0;
    runEventsUntil([&] { return !view.isDrawing(); }, gap);
    view.viewport()->repaint();
    state.PauseTiming();
    notDrawn += view.pagesDrawn == before;
    view.setDocument(nullptr);
    document.reset();
    state.ResumeTiming();
  }
  state.counters["pixelScale"] = view.scaleFactor() * view.backingScaleFactor();
  if (notDrawn > 0) state.SkipWithError("the page was not drawn");
}
BENCHMARK(BM_PageViewFirstPage)->Unit(benchmark::kMillisecond);

void BM_PlainMuPdfRender(benchmark::State& state) {
  const core::Bytes bytes = a4TextPage();
  const float scale = float(fittedPixelScale());
  for (auto _ : state) {
    state.PauseTiming();
    auto document = pdf::Document::open(bytes);
    fz_document* doc = document->fzDocument();
    state.ResumeTiming();
    fz_pixmap* pixmap = mupdf::guarded([&](fz_context* ctx) {
      fz_page* page = fz_load_page(ctx, doc, 0);
      fz_pixmap* made = nullptr;
      fz_var(made);
      fz_try(ctx) made = fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
      fz_always(ctx) fz_drop_page(ctx, page);
      fz_catch(ctx) fz_rethrow(ctx);
      return made;
    });
    benchmark::DoNotOptimize(pixmap);
    state.PauseTiming();
    fz_drop_pixmap(mupdf::context(), pixmap);
    document.reset();
    state.ResumeTiming();
  }
  state.counters["pixelScale"] = scale;
}
BENCHMARK(BM_PlainMuPdfRender)->Unit(benchmark::kMillisecond);

// The heavy page from setDocument until its image is placed; the main thread's longest turn meanwhile
// (setDocument and the first paint included) as a ratio to that time.
void BM_HeavyPageKeepsTheWindowAnswering(benchmark::State& state) {
  const core::Bytes bytes = heavyPage();
  TimedView view;
  showFitted(view);
  double ratio = 0, drawMs = 0, gapMs = 0;
  for (auto _ : state) {
    auto document = pdf::Document::open(bytes);
    const auto start = Clock::now();
    view.setDocument(document);
    view.viewport()->repaint();
    double gap = msSince(start);
    const int before = view.pagesDrawn;
    runEventsUntil([&] { return view.pagesDrawn > before && !view.isDrawing(); }, gap);
    view.viewport()->repaint();
    drawMs = msSince(start);
    gapMs = gap;
    ratio = std::max(ratio, gap / drawMs);
    state.SetIterationTime(drawMs / 1000);
    view.setDocument(nullptr);
  }
  state.counters["drawMs"] = drawMs;
  state.counters["longestGapMs"] = gapMs;
  state.counters["gapToDrawRatio"] = ratio;
}
BENCHMARK(BM_HeavyPageKeepsTheWindowAnswering)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

std::string writeTemp(const QTemporaryDir& dir, const core::Bytes& bytes, const char* name) {
  const std::string path = dir.filePath(name).toStdString();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Ctrl+A then copy until the text is on the clipboard, against pdftotext on the same file in the same run.
void BM_SelectAllCopyAgainstPdftotext(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string path = writeTemp(dir, testsupport::twoThousandPageFile(), "2000.pdf");
  TimedView view;
  showFitted(view);
  view.setDocument(pdf::Document::openFile(path));
  double gap = 0;
  runEventsUntil([&] { return !view.isDrawing(); }, gap);
  double copyMs = 0, toolMs = 0, longestGap = 0;
  for (auto _ : state) {
    QApplication::clipboard()->clear();
    bool copied = false;
    const auto connection = QObject::connect(&view, &ui::PageView::copyFinished, [&] { copied = true; });
    const auto start = Clock::now();
    view.selectAll();
    view.copy();
    double turn = msSince(start);
    runEventsUntil([&] { return copied; }, turn);
    copyMs = msSince(start);
    longestGap = turn;
    QObject::disconnect(connection);
    view.clearSelection();

    QProcess tool;
    const auto toolStart = Clock::now();
    tool.start("pdftotext", {QString::fromStdString(path), "-"});
    tool.waitForFinished(-1);
    benchmark::DoNotOptimize(tool.readAllStandardOutput().size());
    toolMs = msSince(toolStart);
    state.SetIterationTime(copyMs / 1000);
  }
  state.counters["copyMs"] = copyMs;
  state.counters["pdftotextMs"] = toolMs;
  state.counters["copyToPdftotextRatio"] = copyMs / toolMs;
  state.counters["longestGapMs"] = longestGap;
  state.counters["gapToCopyRatio"] = longestGap / copyMs;
  state.counters["clipboardChars"] = double(QApplication::clipboard()->text().size());
}
BENCHMARK(BM_SelectAllCopyAgainstPdftotext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

double rssOf(qint64 pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.rfind("Rss:", 0) == 0) return std::stod(line.substr(4)) / 1024;
  return 0;
}

// zathura paging the same pages with Page Down, its RSS sampled every 2 ms; 0 without a display or the tools.
double zathuraPeak(const std::string& path, int pages) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return 0;
  QProcess zathura;
  zathura.start("zathura", {QString::fromStdString(path)});
  if (!zathura.waitForStarted(5000)) return 0;
  double peak = 0;
  std::atomic<bool> stop{false};
  std::thread sampler([&] {
    while (!stop) {
      peak = std::max(peak, rssOf(zathura.processId()));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const QString pid = QString::number(zathura.processId());
  QProcess::execute("xdotool", {"search", "--sync", "--onlyvisible", "--pid", pid, "", "windowfocus", "--sync", "%1"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (int i = 0; i < pages; ++i) {
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "Next"});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stop = true;
  sampler.join();
  zathura.kill();
  zathura.waitForFinished();
  return peak;
}

// Pages 300 pages of the 2,000-page file one Page Down at a time, each drawn before the next, then waits
// 30 s without input: RSS right after the first page, at its peak, and after the idle wait.
void BM_PagingMemoryThenIdle(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string path = writeTemp(dir, testsupport::twoThousandPageFile(), "2000.pdf");
  constexpr int kPages = 300;
  for (auto _ : state) {
    benchmemory::PeakMemory peak;
    double first = 0, afterIdle = 0;
    {
      TimedView view;
      showFitted(view);
      view.setDocument(pdf::Document::openFile(path));
      double gap = 0;
      runEventsUntil([&] { return view.pagesDrawn > 0 && !view.isDrawing(); }, gap);
      view.viewport()->repaint();
      first = benchmemory::memoryNow().rss;
      {
        benchmemory::MemorySampler sampler(peak);
        for (int i = 1; i < kPages; ++i) {
          view.scrollPageDown();
          view.viewport()->repaint();
          runEventsUntil([&] { return !view.isDrawing(); }, gap);
        }
        const auto idleStart = Clock::now();
        runEventsUntil([&] { return msSince(idleStart) > 30'000; }, gap);
      }
      afterIdle = benchmemory::memoryNow().rss;
    }
    state.counters["rssAfterFirstPageMB"] = first;
    state.counters["rssPeakMB"] = peak.peak().rss;
    state.counters["rssAfterIdleMB"] = afterIdle;
    state.counters["afterIdleAboveFirstMB"] = afterIdle - first;
    const double zathura = zathuraPeak(path, kPages);
    state.counters["zathuraPeakMB"] = zathura;
    if (zathura > 0) state.counters["peakToZathuraRatio"] = peak.peak().rss / zathura;
  }
}
BENCHMARK(BM_PagingMemoryThenIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // As the application does, so that memory figures are the application's.
  core::keepFreedHeapMemory();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
