// Peak memory of opening a file into the document model, as a ratio to opening the same bytes as a plain
// platform document: the model reads the file once and shares what it parsed with its readers, so the
// ratio stays near 1 and at most 2 whatever the file claims (a 570-byte file whose cross-reference
// subsection starts near eight million, which MuPDF alone sizes a 370 MB table for; a long document).
//
// Counters: plain_MiB and model_MiB are the highest resident memory above the figure before the open,
// sampled every 2 ms (freed memory is handed back to the system first); ratio is model / plain.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>

#include <algorithm>

#include "PeakMemory.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/CraftedFiles.h"
#include "support/GeneratedDocuments.h"

namespace {

template <class Open>
double peakGrowthMiB(Open open) {
  malloc_trim(0);
  const double before = benchmemory::memoryNow().rss;
  benchmemory::PeakMemory peak;
  {
    benchmemory::MemorySampler sampler(peak);
    open();
    peak.note(benchmemory::memoryNow());
  }
  return std::max(0.0, peak.peak().rss - before);
}

core::Bytes hugeSubsectionFile() {
  for (auto& crafted : testsupport::craftedFiles())
    if (crafted.name == "subsection-start-near-limit") return crafted.bytes;
  return {};
}

void measure(benchmark::State& state, const core::Bytes& bytes) {
  double plain = 0;
  double model = 0;
  for (auto _ : state) {
    plain = std::max(plain, peakGrowthMiB([&] {
      auto pdf = pdf::Document::open(bytes);
      benchmark::DoNotOptimize(pdf->page(0));
    }));
    model = std::max(model, peakGrowthMiB([&] {
      auto document = document::PDFFileDocument::initWithData(bytes);
      benchmark::DoNotOptimize(document->pdf()->page(0));
      benchmark::DoNotOptimize(document->nameDrawOps(0));
      document.reset();
      QCoreApplication::processEvents();
    }));
  }
  state.counters["plain_MiB"] = plain;
  state.counters["model_MiB"] = model;
  // Below a MiB both are noise: the ratio is then taken over one MiB.
  state.counters["ratio"] = std::max(model, 1.0) / std::max(plain, 1.0);
  state.counters["file_KiB"] = double(bytes.size()) / 1024;
}

void BM_OpenPeakMemoryHugeSubsection(benchmark::State& state) { measure(state, hugeSubsectionFile()); }
BENCHMARK(BM_OpenPeakMemoryHugeSubsection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenPeakMemoryTwoThousandPages(benchmark::State& state) { measure(state, testsupport::twoThousandPageFile()); }
BENCHMARK(BM_OpenPeakMemoryTwoThousandPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
