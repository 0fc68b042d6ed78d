// Finding every match in a 500-page text document, against poppler's pdftotext piped into grep.
//
//   ./build/test/bench/pdftext/pdftext_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSearch.h"

namespace {

constexpr int kPages = 500;
constexpr int kLinesPerPage = 45;

// A page of plain text lines with "needle" once.
std::string pageContent(int page) {
  std::string content = "BT /F1 11 Tf 13 TL 60 740 Td\n";
  for (int line = 0; line < kLinesPerPage; ++line) {
    content += "(Page " + std::to_string(page) + ", line " + std::to_string(line) + ": the quick brown fox jumps";
    content += line == 20 ? " over the needle) Tj T*\n" : " over the lazy dog) Tj T*\n";
  }
  return content + "ET";
}

core::Bytes longDocument() {
  auto document = pdf::Document::createEmpty();
  pdf_document* doc = document->pdfDocument();
  for (int p = 0; p < kPages; ++p) {
    auto page = document->insertBlankPage(p);
    const std::string content = pageContent(p);
    pdf_obj* object = page->object();
    mupdf::guarded([&](fz_context* ctx) {
      fz_buffer* data =
          fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
      pdf_obj* stream = nullptr;
      fz_var(stream);
      fz_try(ctx) {
        stream = pdf_add_stream(ctx, doc, data, nullptr, 0);
        pdf_dict_put(ctx, object, PDF_NAME(Contents), stream);
        pdf_obj* resources = pdf_dict_put_dict(ctx, object, PDF_NAME(Resources), 1);
        pdf_obj* font = pdf_dict_puts_dict(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1), "F1", 3);
        pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Helvetica");
      }
      fz_always(ctx) {
        pdf_drop_obj(ctx, stream);
        fz_drop_buffer(ctx, data);
      }
      fz_catch(ctx) fz_rethrow(ctx);
    });
  }
  return document->write();
}

const core::Bytes& bytes() {
  static const core::Bytes made = longDocument();
  return made;
}

const std::string& file() {
  static const std::string path = [] {
    const auto p = std::filesystem::temp_directory_path() / ("pdftext-bench-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes().data()), bytes().size());
    return p.string();
  }();
  return path;
}

// Opening and reading every page's text each time: what the first search of a document costs.
void BM_FindStringNewDocument(benchmark::State& state) {
  bytes();  // made once, outside the timing
  std::size_t matches = 0;
  for (auto _ : state) {
    auto document = pdf::Document::open(bytes());
    matches = pdf::findString(*document, "NEEDLE").size();
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_FindStringNewDocument)->Unit(benchmark::kMillisecond);

// Searching again: the pages keep their text.
void BM_FindStringAgain(benchmark::State& state) {
  auto document = pdf::Document::open(bytes());
  pdf::findString(*document, "needle");
  std::size_t matches = 0;
  for (auto _ : state) matches = pdf::findString(*document, "NEEDLE").size();
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_FindStringAgain)->Unit(benchmark::kMillisecond);

// poppler's text extraction and grep, for comparison.
void BM_PdftotextGrep(benchmark::State& state) {
  const std::string command = "pdftotext '" + file() + "' - | grep -ci needle > /dev/null";
  std::system(command.c_str());  // the file and the tools' pages are in the cache before timing
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext or grep failed");
  }
}
BENCHMARK(BM_PdftotextGrep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(file());
  return 0;
}
