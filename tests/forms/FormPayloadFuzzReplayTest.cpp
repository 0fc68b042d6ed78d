// Builds the form payload JSON's fuzz entry into the test suite and replays its committed seeds, and every
// cut of them, through it.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzzFormPayloadJson
#include "../../fuzz/FormPayloadJsonFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

#include "support/TestSupport.h"

namespace forms {
namespace {

TEST(FuzzReplay, SeedsRunThroughThePayloadReader) {
  const auto seeds = testsupport::fuzzSeeds("form_payload_json_fuzzer");
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    // Each seed is a payload the reader takes, so that the fuzzer starts from the round trip.
    EXPECT_TRUE(PDFWriting::FendryPackage::decodeFormPayload(bytes));
    for (std::size_t length = 0; length <= bytes.size(); ++length)
      EXPECT_EQ(fuzzFormPayloadJson(bytes.data(), length), 0);
  }
}

}  // namespace
}  // namespace forms
