// Thumbnails of 40 pages spread over a generated 2,000-page document, as the thumbnail column asks for them
// when its rows come into view: rows appear, the store renders one page at a time until all 40 have an image.
// Reported per path, in ms per image from the first row appearing to the last image stored:
// - matched_ms_per_image: unrotated pages through the matched rasteriser on the raster queue (the document's
//   bytes are written once, before the timed part, as the first editor render would);
// - sync_ms_per_image, the peer: the same pages drawn on the main thread;
// - matched_over_sync: the ratio of the two in the same run.

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/core/MemoryPressureSource.h"
#include "platform/pdf/Document.h"
#include "rastercache/MatchedPageRenderer.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/ThumbnailStore.h"
#include "support/GeneratedDocuments.h"

namespace {

using rastercache::ThumbnailStore;

constexpr int kRows = 40;

// Seconds per image for one pass over the 40 rows with a new store.
double secondsPerImage(rastercache::MatchedRasterCache& cache, const std::shared_ptr<pdf::Document>& document,
                       bool matched) {
  ThumbnailStore::Environment environment;
  environment.cache = &cache;
  environment.renderer = std::make_shared<rastercache::MatchedPageRenderer>();
  environment.matchedEnabled = [matched] { return matched; };
  environment.screenScale = [] { return std::optional<double>(2); };
  ThumbnailStore store(std::move(environment));
  store.link(document, nullptr);
  const auto start = std::chrono::steady_clock::now();
  for (int row = 0; row < kRows; ++row) store.pageAppeared(row * (document->pageCount() / kRows));
  while (static_cast<int>(store.images.size()) < kRows)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kRows;
}

void BM_Thumbnails(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  const auto document = pdf::Document::open(bytes);
  rastercache::MatchedRasterCache::Environment environment;
  environment.pressure = std::make_unique<core::MemoryPressureSource>(core::MemoryPressureSource::Watch::none);
  rastercache::MatchedRasterCache cache(std::move(environment));
  cache.documentSnapshot(*document);  // the revision's bytes, written once
  double matched = 0;
  double sync = 0;
  for (auto _ : state) {
    matched += secondsPerImage(cache, document, true);
    sync += secondsPerImage(cache, document, false);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["matched_ms_per_image"] = matched / n * 1000;
  state.counters["sync_ms_per_image"] = sync / n * 1000;
  state.counters["matched_over_sync"] = sync > 0 ? matched / sync : 0;
}
BENCHMARK(BM_Thumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
