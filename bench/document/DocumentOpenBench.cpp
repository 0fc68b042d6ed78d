// Opening a file into the document model and reaching the first page's form state (the widgets near it
// written, its name draw operations made), against opening the platform document and loading its first page
// in the same run, for a small file and for the generated 2,000-page file. The ratio of the two is the figure
// to watch: opening a document must not do work for every page up front.

#include <benchmark/benchmark.h>

#include "../ReusedHeapMain.h"

#include <QCoreApplication>

#include <string>
#include <vector>

#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/GeneratedDocuments.h"
#include "support/PdfFromObjects.h"

namespace {

enum File { smallFile, twoThousandPages };

// Three Letter pages of text, the second with a text box: what a user opens most days.
const core::Bytes& threePagesWithATextBox() {
  static const core::Bytes bytes = [] {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 3 /Kids [4 0 R 6 0 R 8 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int page = 0; page < 3; ++page) {
      const std::string text = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(page + 1) + ") Tj ET";
      const std::string annots = page == 1 ? "/Annots [10 0 R] " : "";
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> " +
                        annots + "/Contents " + std::to_string(5 + 2 * page) + " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    objects.push_back("<< /Type /Annot /Subtype /FreeText /Rect [72 500 272 530] /Contents (A note) "
                      "/DA (/Helv 12 Tf 0 g) >>");
    return core::bytesOf(testsupport::pdfFromObjects(objects));
  }();
  return bytes;
}

const core::Bytes& fileBytes(const benchmark::State& state) {
  return state.range(0) == smallFile ? threePagesWithATextBox() : testsupport::twoThousandPageFile();
}

void BM_PlatformOpenAndFirstPage(benchmark::State& state) {
  const core::Bytes& bytes = fileBytes(state);
  for (auto _ : state) {
    auto pdf = pdf::Document::open(bytes);
    benchmark::DoNotOptimize(pdf->page(0)->livePage());
  }
}
BENCHMARK(BM_PlatformOpenAndFirstPage)->ArgName("file")->Arg(smallFile)->Arg(twoThousandPages)->Unit(benchmark::kMillisecond);

void BM_DocumentModelOpenAndFirstPageFormState(benchmark::State& state) {
  const core::Bytes& bytes = fileBytes(state);
  for (auto _ : state) {
    auto document = document::PDFFileDocument::initWithData(bytes);
    benchmark::DoNotOptimize(document->pdf()->page(0)->livePage());
    benchmark::DoNotOptimize(document->nameDrawOps(0));
    document.reset();
    // Posted steps of the closed document are dropped, not piled up; without a poll of the event loop,
    // which the platform side does not pay either.
    QCoreApplication::sendPostedEvents();
  }
}
BENCHMARK(BM_DocumentModelOpenAndFirstPageFormState)
    ->ArgName("file")
    ->Arg(smallFile)
    ->Arg(twoThousandPages)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The heap as the application's main() sets it up: with glibc's own thresholds the model's second copy of
  // the bytes would have the heap trimmed and faulted in again on every open, which no user's process does.
  core::keepFreedHeapMemory();
  QCoreApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
