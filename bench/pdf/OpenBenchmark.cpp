// Opening a large document and loading its first page, as a window does when it shows a file.
// The generated file is also left in the temporary folder so that other tools can be timed on it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/PdfFromObjects.h"

namespace {

constexpr int kPages = 2000;

// A classic file with one flat page tree and a short text stream per page.
core::Bytes generatedFile() {
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < kPages; ++i) {
    const std::string text = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  return core::bytesOf(testsupport::pdfFromObjects(objects));
}

const core::Bytes& fileBytes() {
  static const core::Bytes bytes = [] {
    core::Bytes made = generatedFile();
    const auto path = std::filesystem::temp_directory_path() / "ravavidir-2000-pages.pdf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(made.data()), std::streamsize(made.size()));
    std::fprintf(stderr, "generated file: %s\n", path.c_str());
    return made;
  }();
  return bytes;
}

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
