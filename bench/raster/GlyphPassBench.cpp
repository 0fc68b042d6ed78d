// The glyph pass's reading of a page with a 50 MB content stream of path and text operators: the time of the
// text interpreter against MuPDF's own content interpreter over the same page, and the interpreter's peak
// memory above what it started with, as a multiple of the decoded content.
//
//   ./build/test/bench/raster/raster_bench --benchmark_repetitions=3
//
// Counters: peak_MB is the resident peak above the baseline (VmHWM after resetting it through
// /proc/self/clear_refs), peak_x_content that peak over the decoded content's size, x_mupdf the processor
// time per run over that of MuPDF interpreting the same page in this process (the peer).

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <string>

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"
#include "raster/ContentText.h"
#include "raster/ContentToken.h"
#include "raster/PageFixture.h"
#include "raster/TextInterpreter.h"

namespace {

constexpr std::size_t kContentBytes = 50u << 20;

// Lines of path construction and painting, and text blocks spread over the page, as drawings with
// labels have them.
std::string pathAndTextContent() {
  std::string content;
  content.reserve(kContentBytes + 256);
  for (int i = 0; content.size() < kContentBytes; ++i) {
    const int x = 40 + i % 500;
    const int y = 40 + (i * 7) % 700;
    const std::string xs = std::to_string(x), ys = std::to_string(y);
    content += "q 0.5 w " + xs + " " + ys + " m " + std::to_string(x + 30) + " " + ys + " l " + xs + " " +
               std::to_string(y + 5) + " 20 8 re S Q\n";
    content += "BT /F1 9 Tf " + xs + " " + ys + " Td (AB A) Tj 0 -11 Td [(B) -200 (A)] TJ ET\n";
  }
  return content;
}

const std::string& content() {
  static const std::string made = pathAndTextContent();
  return made;
}

const std::shared_ptr<pdf::Reader>& reader() {
  // Never destroyed: MuPDF's contexts may be gone by the time static objects are.
  static const auto* made = new std::shared_ptr<pdf::Reader>([] {
    rastertest::OnePage page;
    page.pageEntries = "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>";
    page.objects = {rastertest::streamObject(content())};
    const auto font = rastertest::squareTriangleFontObjects(5);
    page.objects.insert(page.objects.end(), font.begin(), font.end());
    return rastertest::openOnePage(page);
  }());
  return *made;
}

long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

// Resets the resident peak to the current size and gives that size.
long resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKilobytes("VmRSS:");
}

double processorSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Processor seconds of one MuPDF run of the page, measured once (after a warming run).
double peerSeconds();

// Processor time of the loop so far over the peer's, per iteration.
void reportRatio(benchmark::State& state, double startSeconds) {
  state.counters["x_mupdf"] = (processorSeconds() - startSeconds) / double(state.iterations()) / peerSeconds();
}

void reportPeak(benchmark::State& state, long baselineKb, std::size_t contentBytes) {
  const double peakMb = double(statusKilobytes("VmHWM:") - baselineKb) / 1024;
  state.counters["peak_MB"] = peakMb;
  state.counters["peak_x_content"] = peakMb * 1024 * 1024 / double(contentBytes);
}

raster::UnhintedCoverage::TextRender pageRender() {
  raster::UnhintedCoverage::TextRender render;
  render.rect = {0, 0, 612, 792};
  render.scale = render.scaleX = render.scaleY = 2;
  render.isCancelled = [] { return false; };
  return render;
}

// The interpreter over content already in memory, each stamp handed on as it is made.
void BM_InterpretText(benchmark::State& state) {
  const auto faces = raster::UnhintedCoverage::pageFaces(*reader(), 0);
  const auto render = pageRender();
  std::size_t stamps = 0;
  long baseline = 0;
  peerSeconds();
  const double start = processorSeconds();
  for (auto _ : state) {
    baseline = resetPeak();
    raster::UnhintedCoverage::interpretText(content(), faces, render, [&](raster::UnhintedCoverage::Stamp&& stamp) {
      benchmark::DoNotOptimize(stamp.outline);
      ++stamps;
    });
  }
  reportRatio(state, start);
  reportPeak(state, baseline, content().size());
  state.counters["stamps"] = double(stamps) / double(state.iterations());
  state.SetBytesProcessed(std::int64_t(state.iterations() * content().size()));
}

// The whole read from the page: its content decoded, its faces loaded, its text interpreted.
void BM_PageTextFromReader(benchmark::State& state) {
  const auto render = pageRender();
  long baseline = 0;
  peerSeconds();
  const double start = processorSeconds();
  for (auto _ : state) {
    baseline = resetPeak();
    const auto text = raster::UnhintedCoverage::contentText(*reader(), 0);
    const auto faces = raster::UnhintedCoverage::pageFaces(*reader(), 0);
    std::size_t stamps = 0;
    raster::UnhintedCoverage::interpretText(text.view(), faces, render, [&](raster::UnhintedCoverage::Stamp&&) { ++stamps; });
    benchmark::DoNotOptimize(stamps);
  }
  reportRatio(state, start);
  reportPeak(state, baseline, content().size());
  state.SetBytesProcessed(std::int64_t(state.iterations() * content().size()));
}

// Only pulling the tokens: the floor under the interpreter.
void BM_TokenizeOnly(benchmark::State& state) {
  peerSeconds();
  const double start = processorSeconds();
  for (auto _ : state) {
    raster::ContentTokenizer tokens(content());
    std::size_t count = 0;
    while (auto token = tokens.next()) ++count;
    benchmark::DoNotOptimize(count);
  }
  reportRatio(state, start);
  state.SetBytesProcessed(std::int64_t(state.iterations() * content().size()));
}

// The peer: MuPDF interpreting the same page into a bounding-box device.
void runPageInMuPdf() {
  reader()->withDocument([](fz_context* ctx, pdf_document* doc) {
    fz_rect bounds = fz_empty_rect;
    fz_page* page = fz_load_page(ctx, &doc->super, 0);
    fz_device* device = fz_new_bbox_device(ctx, &bounds);
    fz_try(ctx) {
      fz_run_page_contents(ctx, page, device, fz_identity, nullptr);
      fz_close_device(ctx, device);
    }
    fz_always(ctx) {
      fz_drop_device(ctx, device);
      fz_drop_page(ctx, page);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  });
}

void BM_MuPdfRunsPage(benchmark::State& state) {
  long baseline = 0;
  for (auto _ : state) {
    baseline = resetPeak();
    runPageInMuPdf();
  }
  reportPeak(state, baseline, content().size());
  state.SetBytesProcessed(std::int64_t(state.iterations() * content().size()));
}

double peerSeconds() {
  static const double seconds = [] {
    runPageInMuPdf();
    const double start = processorSeconds();
    runPageInMuPdf();
    return processorSeconds() - start;
  }();
  return seconds;
}

BENCHMARK(BM_TokenizeOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InterpretText)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PageTextFromReader)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MuPdfRunsPage)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
