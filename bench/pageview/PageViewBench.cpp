// Time from handing a document to the page view until its first page is on screen, against a plain MuPDF
// render of the same A4 text page at the same pixel scale.
//
//   ./build/test/bench/pageview/pageview_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/ui/PageView.h"
#include "support/PdfFromObjects.h"

namespace {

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
  return core::bytesOf(testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"}));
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
  view.resize(900, 1200);
  view.setAutoScales(true);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    auto document = pdf::Document::open(bytes);
    const int before = view.pagesDrawn;
    state.ResumeTiming();
    view.setDocument(document);
    view.viewport()->repaint();
    state.PauseTiming();
    if (view.pagesDrawn != before + 1) state.SkipWithError("the page was not drawn");
    view.setDocument(nullptr);
    document.reset();
    state.ResumeTiming();
  }
  state.counters["pixelScale"] = view.scaleFactor() * view.backingScaleFactor();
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
