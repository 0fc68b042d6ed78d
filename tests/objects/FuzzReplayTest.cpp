// Builds the fuzz targets' entry functions into the test suite and replays a few seed inputs through
// them, so that they compile and run in every build, not only in the clang fuzzing build.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzzCrossReferenceReader
#include "../../fuzz/XRefFuzzer.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzObjectGraph
#include "../../fuzz/ObjectGraphFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

#include "objects/CorpusSupport.h"
#include "objects/PdfFixtureBuilder.h"

namespace objects {
namespace {

std::vector<Bytes> seeds() {
  std::vector<Bytes> inputs;
  const Bytes minimal = testing::minimalPdf(2);
  // Every cut of a small file: truncation reaches each reader at each point.
  for (std::size_t length = 0; length <= minimal.size(); length += 7) inputs.emplace_back(minimal.begin(), minimal.begin() + length);
  testing::PdfFixtureBuilder streamFile;
  streamFile.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  streamFile.object(2, "<< /Type /Pages /Kids [1 0 R 2 0 R] >>");
  streamFile.startxref(streamFile.streamSection(3, "/Size 4 /Root 1 0 R"));
  inputs.push_back(streamFile.bytes());
  inputs.push_back(core::bytesOf(std::string("<< /Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 3 >> >>\0x", 72)));
  inputs.push_back(core::bytesOf("startxref\n0\n"));
  inputs.push_back(core::bytesOf("[" + std::string(5000, '(') + "]startxref\n0"));
  if (testsupport::corpusDir()) {
    for (const char* name : {"gen-rl-pages-r2-rc4-40.pdf", "gen-qpdf-form-r4-aes128-objstm-clearmeta.pdf",
                             "pub-pdfjs-inks-basic.pdf", "pub-qpdf-dmg-prev-loop.pdf"})
      inputs.push_back(testsupport::readBytes(testsupport::corpusFile(name)));
  }
  return inputs;
}

TEST(FuzzReplay, SeedsRunThroughEveryTarget) {
  for (const Bytes& input : seeds()) {
    EXPECT_EQ(fuzzCrossReferenceReader(input.data(), input.size()), 0);
    EXPECT_EQ(fuzzObjectGraph(input.data(), input.size()), 0);
  }
}

}  // namespace
}  // namespace objects
