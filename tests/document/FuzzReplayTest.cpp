// Builds the writer's fuzz entry into the test suite and replays seeds through it, so that it compiles and
// runs in every build (with the platform's fonts here), not only in the clang fuzzing build.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzzFormWriter
#include "../../fuzz/FormWriterFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

#include "document/WriterFixtures.h"
#include "support/TestSupport.h"

namespace document {
namespace {

TEST(FuzzReplay, SeedsRunThroughTheFormWriter) {
  std::vector<core::Bytes> inputs;
  const std::string field =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [0 0 100 20] /DA (/Helv 0 Tf 0 g) >>";
  const core::Bytes form = testing::classicFile(testing::formBodies({field}));
  // Every cut of a small form reaches each step at each point.
  for (std::size_t length = 0; length <= form.size(); length += 11) inputs.emplace_back(form.begin(), form.begin() + length);
  inputs.push_back(testing::xrefStreamFile(testing::formBodies({field})));
  inputs.push_back(core::bytesOf("startxref\n0\n"));
  if (testsupport::corpusDir())
    for (const char* name : {"gen-rl-form.pdf", "gen-qpdf-form-r4-aes128-objstm-clearmeta.pdf", "pub-pdfjs-textfields-comb.pdf"})
      inputs.push_back(testsupport::readBytes(testsupport::corpusFile(name)));
  for (const core::Bytes& input : inputs) EXPECT_EQ(fuzzFormWriter(input.data(), input.size()), 0);
}

}  // namespace
}  // namespace document
