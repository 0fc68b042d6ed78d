// Opening a large document and loading its first page, as a window does when it shows a file.
// The generated file is also left in the temporary folder so that other tools can be timed on it.

#include <benchmark/benchmark.h>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/GeneratedDocuments.h"

namespace {

const core::Bytes& fileBytes() { return testsupport::twoThousandPageFile(); }

void BM_OpenAndLoadFirstPage(benchmark::State& state) {
  const core::Bytes& bytes = fileBytes();
  for (auto _ : state) {
    auto document = pdf::Document::open(bytes);
    benchmark::DoNotOptimize(document->page(0)->livePage());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_OpenAndLoadFirstPage)->Unit(benchmark::kMillisecond);

// Page count and the last page too, which makes MuPDF walk the whole tree.
void BM_OpenAndLoadLastPage(benchmark::State& state) {
  const core::Bytes& bytes = fileBytes();
  for (auto _ : state) {
    auto document = pdf::Document::open(bytes);
    benchmark::DoNotOptimize(document->page(document->pageCount() - 1)->livePage());
  }
}
BENCHMARK(BM_OpenAndLoadLastPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
