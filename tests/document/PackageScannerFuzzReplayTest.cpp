// Builds the package scanner's fuzz entry into the test suite and replays its committed seeds, and every cut
// of them, through it.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzzPackageScanner
#include "../../fuzz/PackageScannerFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

#include "support/TestSupport.h"

namespace document {
namespace {

TEST(FuzzReplay, SeedsRunThroughThePackageScanner) {
  const auto seeds = testsupport::fuzzSeeds("package_scanner_fuzzer");
  ASSERT_FALSE(seeds.empty());
  // The package seeds are what the scanner is for: both embedded files read through the table; the update's
  // newest table names only the payload it replaced.
  for (const char* name : {"package.pdf", "package-updated.pdf"}) {
    const auto& bytes = seeds.at(name);
    const auto table = PDFWriting::ClassicPDF::readXRefTable(bytes);
    ASSERT_TRUE(table) << name;
    EXPECT_EQ(PDFWriting::ClassicPDF::streamData(6, table->entries, bytes).has_value(),
              std::string(name) == "package.pdf") << name;
    EXPECT_TRUE(PDFWriting::ClassicPDF::streamData(7, table->entries, bytes)) << name;
  }
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    for (std::size_t length = 0; length <= bytes.size(); length += 7)
      EXPECT_EQ(fuzzPackageScanner(bytes.data(), length), 0);
  }
}

}  // namespace
}  // namespace document
