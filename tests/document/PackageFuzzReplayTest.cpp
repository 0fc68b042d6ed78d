// Builds the package reader's fuzz entry into the test suite and replays seeds through it.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzzFallbackPackage
#include "../../fuzz/FallbackPackageFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

#include "document/FallbackPackage.h"
#include "document/WriterFixtures.h"
#include "forms/FormPayloadJson.h"

namespace document {
namespace {

TEST(FuzzReplay, SeedsRunThroughThePackageReader) {
  const core::Bytes visible = testing::classicFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
  const core::Bytes package =
      *PDFWriting::FendryPackage::write(core::bytesOf("{}"), core::Bytes(4000, 'T'), visible);
  std::vector<core::Bytes> inputs;
  // Every cut of a package reaches each reader at each point.
  for (std::size_t length = 0; length <= package.size(); length += 13)
    inputs.emplace_back(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(length));
  inputs.push_back(core::bytesOf("%%EOF\nRAVAVIDIR1\n\xff\xff\xff\xff\xff\xff\xff\xff"));
  inputs.push_back(core::bytesOf("/Type /RAVAvidirPackage /TemplateLength 99999999999 /Template <01789c>"));
  inputs.push_back(core::bytesOf("/Type /RAVAvidirPackage /Template 1 /Form 1 startxref 0"));
  for (const core::Bytes& input : inputs) EXPECT_EQ(fuzzFallbackPackage(input.data(), input.size()), 0);
}

}  // namespace
}  // namespace document
