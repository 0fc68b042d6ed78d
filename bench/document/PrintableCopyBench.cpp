// The printable copy of a filled 100-page class worksheet (every field filled, the names painted over their
// widgets), against rewriting the same file page by page with `mutool convert` and `qpdf --empty --pages`
// in the same run. Goal: at most 2 times the mutool rewrite.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassWorksheet.h"
#include "FixturePdf.h"
#include "document/PrintableCopy.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "platform/pdf/Document.h"
#include "support/TestSupport.h"

namespace {

constexpr int kPages = 100;

struct Worksheet {
  std::shared_ptr<pdf::Document> document;
  std::vector<forms::NameDrawOp> ops;
  std::string path;  // the same file on disk, for the command-line tools
  std::string outPath;
};

// Made once and kept to the end: the document must not outlive MuPDF's context at exit.
const Worksheet& worksheet() {
  static const Worksheet& w = *[] {
    auto* made = new Worksheet;
    const core::Bytes bytes = formstest::classWorksheet(kPages);
    made->document = formstest::openDocument(bytes);
    forms::DocumentFont::registerEmbeddedFonts(*made->document);
    forms::DocumentFont::FontDocumentScope scope(made->document->stableID());
    made->ops = forms::makeNameDrawOps(formstest::classListValues(kPages),
                                       forms::buildFormIndex(*made->document).formSlots, forms::FormTextStyle{});
    static testsupport::TempDir dir;
    made->path = dir.file("worksheet.pdf");
    made->outPath = dir.file("out.pdf");
    testsupport::writeBytes(made->path, bytes);
    return made;
  }();
  return w;
}

void BM_PrintableCopy(benchmark::State& state) {
  const Worksheet& w = worksheet();
  std::size_t bytes = 0;
  for (auto _ : state) {
    forms::DocumentFont::FontDocumentScope scope(w.document->stableID());
    bytes = document::PDFWriting::renderWithNameOps(*w.document, w.ops).size();
  }
  state.counters["ops"] = double(w.ops.size());
  state.counters["bytes"] = double(bytes);
}

void BM_MutoolConvert(benchmark::State& state) {
  const Worksheet& w = worksheet();
  for (auto _ : state) testsupport::run({"mutool", "convert", "-o", w.outPath, w.path});
}

void BM_QpdfPages(benchmark::State& state) {
  const Worksheet& w = worksheet();
  for (auto _ : state) testsupport::run({"qpdf", "--empty", "--pages", w.path, "--", w.outPath});
}

BENCHMARK(BM_PrintableCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QpdfPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
