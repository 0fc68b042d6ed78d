// Finding every match in a 500-page text document, against poppler's pdftotext piped into grep; and the
// first search of a 2,000-page one side by side with pdftotext | grep in the same iterations (the ratio is
// ours over theirs: at most 0.5 is the aim).
//
//   ./build/test/bench/pdftext/pdftext_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/core/ProcessHeap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSearch.h"

namespace {

constexpr int kPages = 500;
constexpr int kLongPages = 2000;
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

core::Bytes longDocument(int pages) {
  auto document = pdf::Document::createEmpty();
  pdf_document* doc = document->pdfDocument();
  for (int p = 0; p < pages; ++p) {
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
  static const core::Bytes made = longDocument(kPages);
  return made;
}

const core::Bytes& longBytes() {
  static const core::Bytes made = longDocument(kLongPages);
  return made;
}

std::string writeTemporary(const core::Bytes& bytes, const std::string& name) {
  const auto p = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return p.string();
}

const std::string& file() {
  static const std::string path = writeTemporary(bytes(), "pdftext-bench");
  return path;
}

const std::string& longFile() {
  static const std::string path = writeTemporary(longBytes(), "pdftext-bench-long");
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

// CPU time of all our threads, and of the finished child processes: on a busy machine the workers may wait
// for a core, which wall times alone do not show.
double processCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double childrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The first search of a 2,000-page document and pdftotext | grep on the same file, timed in turn in every
// iteration so that both see the same machine. The argument caps the text workers; 0 is the search alone,
// which reads the pages on one worker per core and finds the matches on the workers, as the application does.
void BM_FirstSearchAgainstPdftotext(benchmark::State& state) {
  const auto maxWorkers = static_cast<std::size_t>(state.range(0));
  longBytes();
  const std::string command = "pdftotext '" + longFile() + "' - | grep -ci needle > /dev/null";
  std::system(command.c_str());
  using Clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0, oursCpu = 0, theirsCpu = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    const double cpuStart = processCpuMs();
    const auto start = Clock::now();
    auto document = pdf::Document::open(longBytes());
    if (maxWorkers != 0) document->readPageTexts(maxWorkers);
    matches = pdf::findString(*document, "NEEDLE").size();
    const auto middle = Clock::now();
    oursCpu += processCpuMs() - cpuStart;
    const double childrenBefore = childrenCpuMs();
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext or grep failed");
    const auto end = Clock::now();
    theirsCpu += childrenCpuMs() - childrenBefore;
    ours += std::chrono::duration<double, std::milli>(middle - start).count();
    theirs += std::chrono::duration<double, std::milli>(end - middle).count();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["ours_ms"] = ours / runs;
  state.counters["ours_cpu_ms"] = oursCpu / runs;
  state.counters["pdftotext_ms"] = theirs / runs;
  state.counters["pdftotext_cpu_ms"] = theirsCpu / runs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_FirstSearchAgainstPdftotext)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  core::keepFreedHeapMemory();  // as the application's main() does
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(file());
  std::filesystem::remove(longFile());
  return 0;
}
