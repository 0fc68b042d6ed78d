// Writing a fallback package around a 50 MB template and reading it back, against copying the template's
// bytes in the same run. Two templates: text that deflates well (an uncompressed PDF) and bytes that do not
// (a PDF of compressed streams and images), which are tried, found not to shrink, and stored.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "document/FallbackPackage.h"
#include "support/PdfFromObjects.h"

namespace {

namespace package = document::PDFWriting::FendryPackage;

constexpr std::size_t kTemplateBytes = 50u << 20;

const core::Bytes& templateOf(bool compressible) {
  static const core::Bytes text = [] {
    const std::string line = "BT /F1 9 Tf 72 700 Td (The quick brown fox jumps over the lazy dog 0123456789) Tj ET\n";
    core::Bytes out;
    out.reserve(kTemplateBytes + line.size());
    while (out.size() < kTemplateBytes) out.insert(out.end(), line.begin(), line.end());
    out.resize(kTemplateBytes);
    return out;
  }();
  static const core::Bytes noise = [] {
    core::Bytes out(kTemplateBytes);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (auto& byte : out) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      byte = static_cast<std::uint8_t>(state);
    }
    return out;
  }();
  return compressible ? text : noise;
}

const core::Bytes& visible() {
  static const core::Bytes bytes = core::bytesOf(testsupport::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  return bytes;
}

const core::Bytes kJson = core::bytesOf(R"({"values":{"Imię":"Zażółć"},"fontName":"Helvetica","fontSize":0,)"
                                        R"("red":0,"green":0,"blue":0,"usesDocumentFonts":true,"draws":[]})");

void BM_PackageWriteAndRead(benchmark::State& state) {
  const core::Bytes& templateBytes = templateOf(state.range(0) != 0);
  for (auto _ : state) {
    auto written = package::write(kJson, templateBytes, visible());
    if (!written) state.SkipWithError("no package");
    auto read = package::read(*written);
    if (!read.templateBytes || read.templateBytes->size() != templateBytes.size()) state.SkipWithError("not read back");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(templateBytes.size()));
}

void BM_CopyTemplateBytes(benchmark::State& state) {
  const core::Bytes& templateBytes = templateOf(state.range(0) != 0);
  for (auto _ : state) {
    core::Bytes copy(templateBytes.size());
    std::memcpy(copy.data(), templateBytes.data(), templateBytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(templateBytes.size()));
}

// Argument 1: text that deflates; 0: bytes that do not.
BENCHMARK(BM_PackageWriteAndRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTemplateBytes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
