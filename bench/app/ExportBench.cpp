// Exports and prints of a filled 100-page class worksheet (every name filled and painted), each beside qpdf
// doing the nearest thing to the same file in the same iteration:
// - export with a password (the printable copy made, re-opened and written with AES-128, then written to
//   disk) against `qpdf --encrypt` of the printable copy;
// - "Print to File" (the chosen pages of the printable copy written as they are) against
//   `qpdf --empty --pages`.
// The paired benchmarks report each side's time and the ratio.
//
// Run: QT_QPA_PLATFORM=offscreen ./build/test/bench/app/export_bench

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "../ReusedHeapMain.h"
#include "ClassWorksheet.h"
#include "app/DocumentPrinting.h"
#include "document/AtomicFile.h"
#include "document/DocumentWriting.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "support/TestSupport.h"

namespace {

constexpr int kPages = 100;

struct Worksheet {
  std::unique_ptr<document::PDFFileDocument> document;
  core::Bytes printable;
  std::string printablePath;  // the printable copy on disk, for qpdf
  std::string outPath;
  std::vector<int> allPages;
};

// Made once and kept to the end: the document must not outlive MuPDF's context at exit.
Worksheet& worksheet() {
  static Worksheet& w = *[] {
    auto* made = new Worksheet;
    made->document = document::PDFFileDocument::initWithData(formstest::classWorksheet(kPages));
    made->document->mergeFieldValues(formstest::classListValues(kPages));
    QApplication::processEvents();
    made->printable = made->document->printableData();
    static testsupport::TempDir dir;
    made->printablePath = dir.file("printable.pdf");
    made->outPath = dir.file("out.pdf");
    testsupport::writeBytes(made->printablePath, made->printable);
    made->allPages.resize(kPages);
    std::iota(made->allPages.begin(), made->allPages.end(), 0);
    return made;
  }();
  return w;
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How much of the export went to making the printable copy, which qpdf is handed ready-made.
double printableCopySeconds = 0;

// What "Export…" with a password does once the path is chosen.
void exportWithPassword() {
  Worksheet& w = worksheet();
  core::Bytes printable;
  printableCopySeconds += secondsOf([&] { printable = w.document->printableData(); });
  const auto copy = pdf::Document::open(printable);
  document::PDFWriting::Options options;
  options.userPassword = "tajne";
  options.ownerPassword = "szef";
  const core::Bytes bytes = document::PDFWriting::writeDocument(*copy, document::PDFWriting::writeOptions(options));
  document::writeFileAtomically(QString::fromStdString(w.outPath), bytes);
}

void qpdfEncrypt() {
  Worksheet& w = worksheet();
  testsupport::run({"qpdf", "--encrypt", "tajne", "szef", "128", "--use-aes=y", "--", w.printablePath, w.outPath});
}

void printToFile() {
  Worksheet& w = worksheet();
  app::writePrintedPages(w.printable, w.allPages, QString::fromStdString(w.outPath));
}

void qpdfPages() {
  Worksheet& w = worksheet();
  testsupport::run({"qpdf", "--empty", "--pages", w.printablePath, "--", w.outPath});
}

// Both sides in each iteration, so that the ratio compares runs on the same machine at the same moment.
void paired(benchmark::State& state, void (*ours)(), void (*qpdf)(), const char* name) {
  worksheet();
  printableCopySeconds = 0;
  double oursTotal = 0, qpdfTotal = 0;
  for (auto _ : state) {
    const double seconds = secondsOf(ours);
    oursTotal += seconds;
    qpdfTotal += secondsOf(qpdf);
    state.SetIterationTime(seconds);
  }
  const double n = double(state.iterations());
  state.counters[std::string(name) + "_ms"] = oursTotal / n * 1000;
  state.counters["qpdf_ms"] = qpdfTotal / n * 1000;
  state.counters["ratio_to_qpdf"] = qpdfTotal > 0 ? oursTotal / qpdfTotal : 0;
  if (printableCopySeconds > 0) {
    const double written = oursTotal - printableCopySeconds;
    state.counters["printable_copy_ms"] = printableCopySeconds / n * 1000;
    state.counters["encrypt_and_write_ms"] = written / n * 1000;
    state.counters["encrypt_ratio_to_qpdf"] = qpdfTotal > 0 ? written / qpdfTotal : 0;
  }
}

void BM_ExportWithPasswordAgainstQpdfEncrypt(benchmark::State& state) {
  paired(state, exportWithPassword, qpdfEncrypt, "export");
}
BENCHMARK(BM_ExportWithPasswordAgainstQpdfEncrypt)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrintToFileAgainstQpdfPages(benchmark::State& state) {
  paired(state, printToFile, qpdfPages, "print_to_file");
}
BENCHMARK(BM_PrintToFileAgainstQpdfPages)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
