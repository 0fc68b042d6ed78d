// Opening the generated 2,000-page file into the document model and reaching the first page's form state
// (the widgets near it written, its name draw operations made), against opening the platform document and
// loading its first page in the same run. The ratio of the two is the figure to watch: opening a document
// must not do work for every page up front.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/GeneratedDocuments.h"

namespace {

void BM_PlatformOpenAndFirstPage(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  for (auto _ : state) {
    auto pdf = pdf::Document::open(bytes);
    benchmark::DoNotOptimize(pdf->page(0)->livePage());
  }
}
BENCHMARK(BM_PlatformOpenAndFirstPage)->Unit(benchmark::kMillisecond);

void BM_DocumentModelOpenAndFirstPageFormState(benchmark::State& state) {
  const core::Bytes& bytes = testsupport::twoThousandPageFile();
  for (auto _ : state) {
    auto document = document::PDFFileDocument::initWithData(bytes);
    benchmark::DoNotOptimize(document->pdf()->page(0)->livePage());
    benchmark::DoNotOptimize(document->nameDrawOps(0));
    document.reset();
    QCoreApplication::processEvents();  // posted steps of the closed document are dropped, not piled up
  }
}
BENCHMARK(BM_DocumentModelOpenAndFirstPageFormState)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
