// Resident memory while 200 documents, each embedding its own font file, are opened (their fonts taken into
// the embedded font registry) and closed again: the registry must not keep the font programs.
//
//   ./build/test/bench/forms/forms_bench

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "forms/EmbeddedFontCollection.h"
#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "support/PdfFromObjects.h"

namespace {

constexpr int kDocuments = 200;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

double residentMiB() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// A one-page PDF whose font embeds `font` as /FontFile2.
std::string documentWithFont(const core::Bytes& font, int index) {
  const std::string name = "BenchFont" + std::to_string(index);
  const std::string program(font.begin(), font.end());
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FontDescriptor 5 0 R >>",
      "<< /Type /FontDescriptor /FontName /" + name + " /FontFile2 6 0 R >>",
      "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
  });
}

void BM_OpenAndClose200DocumentsWithEmbeddedFonts(benchmark::State& state) {
  std::ifstream in(kFontPath, std::ios::binary);
  core::Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (font.empty()) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  // The font folder goes to a folder of this run only.
  const auto runtime = std::filesystem::temp_directory_path() / ("forms-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  double before = 0, after = 0;
  for (auto _ : state) {
    before = residentMiB();
    for (int i = 0; i < kDocuments; ++i) {
      core::Bytes distinct = font;
      for (char c : std::to_string(i)) distinct.push_back(std::uint8_t(c));  // each document's own file
      const std::string pdf = documentWithFont(distinct, i);
      forms::DocumentFont::registerEmbeddedFontsFromData(core::bytesOf(pdf), core::Uuid::random());
    }
    after = residentMiB();
  }
  state.counters["fonts_MiB"] = double(font.size()) * kDocuments / (1024 * 1024);
  state.counters["rss_before_MiB"] = before;
  state.counters["rss_after_MiB"] = after;
  state.counters["rss_growth_MiB"] = after - before;
  std::filesystem::remove_all(runtime);
}
BENCHMARK(BM_OpenAndClose200DocumentsWithEmbeddedFonts)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
