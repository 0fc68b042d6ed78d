// Scrolling a generated 2,000-page document through the raster cache, one page after the other at 1190 x 1684
// pixels (A4 at two pixels a point), as the editor asks while it scrolls. Reported per renderer:
// - ms_per_page: request to stored raster, with the cache's own work;
// - direct_ms_per_page, the peer: the same renderer on the same pages without the cache, and cache_ratio;
// - revision_bytes_ms: writing the document's bytes once, which the first request pays;
// - Pss and RSS in MiB before the scroll (baseline), at the highest reading while it ran (peak: read every
//   2 ms from another thread, so that a render's working memory counts too, and after every store), when the
//   queue has drained (final) and after the idle release (idle); peak_pss_over_baseline, and
//   store_peak_pss_over_baseline, the highest reading taken right after a store (what the cache keeps), each
//   with its goal (peak_goal, store_peak_goal).
// The goal, worked out for these pages: a raster is 1190 x 1684 x 4 bytes, 7.6 MiB; the ledger keeps up to
// 48 MiB of them (six, 45.9 MiB, which take 48 MiB mapped in whole large pages); the document's copies (the
// revision bytes a snapshot holds, revision_MiB, and what its reader parses of them) and MuPDF's store (the
// font, the objects of the pages read) take about 3 MiB.
// - peak_pss_over_baseline: 48 + 2 x 7.6 + 3 = 66 MiB. This counts the render's own working memory (output,
//   band buffers, coverage maps, pass copies): room for the raster being made is cleared before it starts, so
//   while a render runs the ledger holds five rasters (40 MiB in large pages), and the rest of the 48 MiB and
//   the two rasters (the output and the copy a pass or the display copy makes of it) leave the render about
//   24 MiB; a lone matched render of a denser A4 page peaks at about 22 MiB (raster_render_bench).
// - store_peak_pss_over_baseline: 48 + 3 = 51 MiB. Right after a store no render runs and the stored raster
//   is one of the ledger's six; what the render freed counts only as far as the heaps keep it.
// Neither goal has room for what the heaps keep: the heap is set up as the application's main() sets it up,
// so each thread keeps up to 32 MiB it freed, and only the main thread's heap is trimmed. The rasteriser's
// buffers of 1 MiB and more are mapped and go back when freed; MuPDF's own working memory on the two threads
// that draw bands (the raster queue's and one pool worker; about 1 MiB each) stays. Pss also counts library
// pages first read during the scroll (1.5-2.5 MiB, the first repetition only). Each repetition starts a new
// queue thread and sampler thread, and the sampler may take over the heap the last queue thread left: the
// new queue thread then grows one of its own, and that repetition reads about 1 MiB higher.
//
// Renders at this size are slow for now (the matched rasteriser most of all), so each renderer scrolls the
// first pages only (its argument) of the 2,000; the revision bytes are those of the whole document.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/core/ManualClock.h"
#include "platform/core/MemoryFigures.h"
#include "platform/core/MemoryPressureSource.h"
#include "platform/core/ProcessHeap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "rastercache/MatchedPageRenderer.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/PlainPageRenderer.h"
#include "support/PdfFromObjects.h"
#include "../PeakMemory.h"

namespace {

using rastercache::MatchedRasterCache;

constexpr int kPages = 2000;
constexpr gfx::Rect kA4{0, 0, 595, 842};
constexpr double kMiB = 1048576.0;
// The goals worked out above, in MiB.
constexpr double kLedgerMiB = 48;
constexpr double kRasterMiB = 1190.0 * 1684 * 4 / kMiB;
constexpr double kCopiesAndStoreMiB = 3;
constexpr double kPeakGoal = kLedgerMiB + 2 * kRasterMiB + kCopiesAndStoreMiB;
constexpr double kStorePeakGoal = kLedgerMiB + kCopiesAndStoreMiB;

// A page of running text in a standard font with a rule and a shaded box, different on every page.
std::string pageContents(int index) {
  std::string out = "0.9 0.9 0.95 rg 60 700 475 80 re f 0 0 0 RG 1 w 60 690 m 535 690 l S\n";
  out += "BT /F1 11 Tf 14 TL 60 660 Td\n";
  for (int line = 0; line < 40; ++line)
    out += "(Page " + std::to_string(index + 1) + ", line " + std::to_string(line + 1) +
           ": the quick brown fox jumps over the lazy dog 0123456789) '\n";
  out += "ET\n";
  return out;
}

std::string documentBytes() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int i = 0; i < kPages; ++i) {
    kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    const std::string stream = pageContents(i);
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  return testsupport::pdfFromObjects(objects);
}

using benchmemory::Memory;
using benchmemory::memoryNow;
using benchmemory::MemorySampler;
using benchmemory::PeakMemory;

raster::RasterScale::DeviceGrid a4Grid() {
  raster::RasterScale::DeviceGrid grid;
  grid.pixelWidth = 1190;
  grid.pixelHeight = 1684;
  grid.deviceRect = {0, 0, 1190, 1684};
  grid.pixelsPerPoint = 2;
  grid.renderBounds = kA4;
  return grid;
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The renderer alone over the first `pages` pages, from one copy of the document: the peer.
double directSecondsPerPage(rastercache::PageRenderer& renderer, const core::Bytes& bytes, int pages) {
  auto documentCopy = std::make_shared<raster::RasterDocumentSnapshot>();
  documentCopy->pdf = pdf::Reader::open(bytes);
  documentCopy->bytes = std::make_shared<const core::Bytes>(bytes);
  documentCopy->workerGate = std::make_shared<raster::RasterWorkerGate>();
  const auto start = std::chrono::steady_clock::now();
  for (int index = 0; index < pages; ++index) {
    auto snapshot = std::make_shared<raster::RasterPageSnapshot>();
    snapshot->document = documentCopy;
    snapshot->pageNumber = index + 1;
    snapshot->bounds = kA4;
    snapshot->pixelsPerPoint = 2;
    raster::CancelFlag flag;
    rastercache::RenderCall call;
    call.snapshot = snapshot;
    call.renderBounds = kA4;
    call.pixelWidth = 1190;
    call.pixelHeight = 1684;
    call.dotsPerInch = 144;
    call.flag = &flag;
    benchmark::DoNotOptimize(renderer.renderPage(call));
  }
  return secondsSince(start) / pages;
}

template <class Renderer>
void scroll(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string generated = documentBytes();
  const core::ByteView view(reinterpret_cast<const std::uint8_t*>(generated.data()), generated.size());
  for (auto _ : state) {
    state.PauseTiming();
    auto document = pdf::Document::open(view);
    std::vector<std::shared_ptr<pdf::Page>> shown;
    for (int index = 0; index < pages; ++index) shown.push_back(document->page(index));

    auto writeStart = std::chrono::steady_clock::now();
    const core::Bytes revision = document->writeDecrypted();
    const double revisionSeconds = secondsSince(writeStart);

    core::ManualClock clock;
    MatchedRasterCache::Environment environment;
    environment.clock = &clock;
    environment.queue = std::make_unique<core::SerialQueue>("bench.raster");
    environment.pressure = std::make_unique<core::MemoryPressureSource>(core::MemoryPressureSource::Watch::none);
    auto renderer = std::make_shared<Renderer>();
    environment.renderer = renderer;
    MatchedRasterCache cache(std::move(environment));
    PeakMemory peak;
    PeakMemory storePeak;
    QObject::connect(&cache, &MatchedRasterCache::matchedRasterReady, [&] {
      const Memory now = memoryNow();
      peak.note(now);
      storePeak.note(now);
    });
    core::MemoryFigures::system().relieve();
    const Memory baseline = memoryNow();
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    {
      const MemorySampler sampler(peak);
      for (const auto& page : shown) {
        cache.requestPage(page, page->stableID(), a4Grid(), pdf::Box::crop, nullptr, kA4, kA4);
        if (!waitUntil([&] { return !cache.running && cache.high.empty() && cache.low.empty(); })) {
          state.SkipWithError("the queue did not drain");
          return;
        }
      }
    }
    const double scrollSeconds = secondsSince(start);

    state.PauseTiming();
    const Memory final = memoryNow();
    clock.advance(MatchedRasterCache::kIdleReleaseSeconds + 1);
    const Memory idle = memoryNow();
    const double direct = directSecondsPerPage(*renderer, revision, std::min(pages, 4));

    state.counters["ms_per_page"] = scrollSeconds * 1000 / pages;
    state.counters["direct_ms_per_page"] = direct * 1000;
    state.counters["cache_ratio"] = scrollSeconds / pages / direct;
    state.counters["revision_bytes_ms"] = revisionSeconds * 1000;
    state.counters["revision_MiB"] = revision.size() / kMiB;
    state.counters["pss_baseline"] = baseline.pss;
    state.counters["pss_peak"] = peak.peak().pss;
    state.counters["pss_final"] = final.pss;
    state.counters["pss_idle"] = idle.pss;
    state.counters["rss_baseline"] = baseline.rss;
    state.counters["rss_peak"] = peak.peak().rss;
    state.counters["rss_final"] = final.rss;
    state.counters["rss_idle"] = idle.rss;
    state.counters["peak_pss_over_baseline"] = peak.peak().pss - baseline.pss;
    state.counters["store_peak_pss_over_baseline"] = storePeak.peak().pss - baseline.pss;
    state.counters["peak_goal"] = kPeakGoal;
    state.counters["store_peak_goal"] = kStorePeakGoal;
    state.ResumeTiming();
  }
}

BENCHMARK_TEMPLATE(scroll, rastercache::PlainPageRenderer)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_TEMPLATE(scroll, rastercache::MatchedPageRenderer)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  core::keepFreedHeapMemory();  // the heap the application runs with
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
