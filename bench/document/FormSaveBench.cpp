// An incremental save of one field in a generated 50 MB form, against copying the same file's bytes in the
// same run: the save copies the original once into its result and reads only the objects it needs, so the
// two should stay close (goal: at most 1.5 times the copy).
#include <benchmark/benchmark.h>

#include "../ReusedHeapMain.h"

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document/OriginalFormSave.h"
#include "support/PdfFromObjects.h"

namespace {

// Catalogue 1, pages 2, form 3; then per page a page, its content stream, a text field and its appearance;
// only the first `fieldPages` pages list their field in the form (the others are plain widgets).
core::Bytes generatedForm(int pages, std::size_t contentBytes, int fieldPages) {
  std::string line = "BT /F1 9 Tf 72 700 Td (The quick brown fox jumps over the lazy dog 0123456789) Tj ET\n";
  std::string content;
  while (content.size() + line.size() <= contentBytes) content += line;
  std::vector<std::string> bodies(3);
  std::string kids, fields;
  for (int p = 0; p < pages; ++p) {
    const int page = 4 + 4 * p;
    kids += std::to_string(page) + " 0 R ";
    if (p < fieldPages) fields += std::to_string(page + 2) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                     " 0 R /Annots [" + std::to_string(page + 2) + " 0 R] >>");
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    bodies.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(p) +
                     ") /Rect [72 600 300 620] /DA (/Helv 10 Tf 0 g) /V (old) /P " + std::to_string(page) +
                     " 0 R /AP << /N " + std::to_string(page + 3) + " 0 R >> >>");
    const std::string appearance = "/Tx BMC BT /Helv 10 Tf 2 5 Td (old) Tj ET EMC";
    bodies.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font << /Helv << /Type /Font "
                     "/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /Length " +
                     std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream");
  }
  bodies[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>";
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  bodies[2] = "<< /Fields [" + fields + "] >>";
  return core::bytesOf(testsupport::pdfFromObjects(bodies));
}

const core::Bytes& fiftyMegabytes(int fields) {
  static std::map<int, core::Bytes> forms;
  auto found = forms.find(fields);
  if (found == forms.end()) found = forms.emplace(fields, generatedForm(1000, 50'000, fields)).first;
  return found->second;
}

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration copies the file and saves one field into it; the iteration's time is the save's. The
// argument is the number of fields in the form: the save walks the form's field tree, not the file.
void BM_SaveOneFieldAgainstCopy(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  const core::Bytes& form = fiftyMegabytes(fields);
  const std::map<QString, QString> values{{QString("f%1").arg(fields - 1), QString::fromUtf16(u"Zoë 42")}};
  double copying = 0, saving = 0;
  for (auto _ : state) {
    copying += secondsOf([&] {
      core::Bytes copy = form;
      benchmark::DoNotOptimize(copy.data());
    });
    const double save = secondsOf([&] {
      core::Bytes saved = document::OriginalFormSave::save(form, values, {});
      benchmark::DoNotOptimize(saved.data());
    });
    saving += save;
    state.SetIterationTime(save);
  }
  state.counters["file_MB"] = static_cast<double>(form.size()) / 1e6;
  state.counters["copy_ms"] = benchmark::Counter(copying * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["save_ms"] = benchmark::Counter(saving * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["save_over_copy"] = saving / copying;
}

BENCHMARK(BM_SaveOneFieldAgainstCopy)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnReusedHeap(argc, argv); }
