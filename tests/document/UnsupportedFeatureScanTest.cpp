// The search for names of features this program cannot honour, at the edges of the scanned range.

#include <gtest/gtest.h>

#include "document/UnsupportedFeatureScan.h"
#include "support/TestSupport.h"

namespace {

using document::UnsupportedPDFFeature;
using Features = std::vector<UnsupportedPDFFeature>;

// Filler of the given size with the text written at an offset.
core::Bytes bytesWith(std::size_t size, std::size_t at, std::string_view text) {
  // The copy overwrites filler and does not grow the buffer, so the offset plus the text's length
  // must not exceed the size.
  core::Bytes bytes(size, ' ');
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

TEST(UnsupportedFeatureScanTest, NeedlesAreExactAndCaseSensitive) {
  struct Case {
    const char* text;
    Features expected;
  };
  // The leading slash belongs to the needles /XFA and /Adobe.PubSec, while Adobe.PPKMS and
  // Adobe.PPKLite match with or without one. Several hits for one feature give one entry, and the
  // result lists xfa before adobeDRM even where the text has them the other way round.
  const Case cases[] = {
      {"%PDF-1.7 plain", {}},
      {"<< /XFA 12 0 R >>", {UnsupportedPDFFeature::xfa}},
      {"<< /xfa 12 0 R >>", {}},
      {"/Filter /Adobe.PubSec", {UnsupportedPDFFeature::adobeDRM}},
      {"/Filter Adobe.PubSec", {}},
      {"/SubFilter /Adobe.PPKMS", {UnsupportedPDFFeature::adobeDRM}},
      {"Adobe.PPKMS", {UnsupportedPDFFeature::adobeDRM}},
      {"Adobe.PPKLite", {UnsupportedPDFFeature::adobeDRM}},
      {"Adobe.PubSec /Adobe.PPK /Adobe.PPKMS", {UnsupportedPDFFeature::adobeDRM}},
      {"Adobe.PubSec /Adobe.PPK", {}},
      {"Adobe.PPKLite then /XFA then /Adobe.PubSec", {UnsupportedPDFFeature::xfa, UnsupportedPDFFeature::adobeDRM}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document::scanUnsupportedFeatures(core::bytesOf(c.text)), c.expected) << c.text;
  }
}

TEST(UnsupportedFeatureScanTest, OnlyTheFirstTwoMillionBytesAreSearched) {
  const std::size_t size = 2'100'000;
  // A needle counts when its last byte is still within the limit. The four bytes of /XFA at
  // 1,999,996 end exactly at 2,000,000 and are found; one byte further they are cut off.
  EXPECT_EQ(document::scanUnsupportedFeatures(bytesWith(size, 1'999'990, "/XFA")), Features{UnsupportedPDFFeature::xfa});
  EXPECT_EQ(document::scanUnsupportedFeatures(bytesWith(size, 1'999'996, "/XFA")), Features{UnsupportedPDFFeature::xfa});
  EXPECT_EQ(document::scanUnsupportedFeatures(bytesWith(size, 1'999'997, "/XFA")), Features{});
  EXPECT_EQ(document::scanUnsupportedFeatures(bytesWith(size, 1'999'998, "/XFA")), Features{});
  // This needle has 13 bytes, so 1,999,987 is the last offset that fits and 1,999,988 is one too
  // many.
  EXPECT_EQ(document::scanUnsupportedFeatures(bytesWith(size, 1'999'988, "/Adobe.PubSec")), Features{});
  EXPECT_EQ(document::scanUnsupportedFeatures(bytesWith(size, 1'999'987, "/Adobe.PubSec")),
            Features{UnsupportedPDFFeature::adobeDRM});
  // Bytes are bytes: anything above 0x7f is one character and cannot hide a needle.
  core::Bytes highBytes = bytesWith(100, 50, "Adobe.PPKLite");
  // Offset 49 is directly before the needle, where a decoder that joined this byte with the next
  // would swallow the first letter.
  highBytes[49] = 0xff;
  EXPECT_EQ(document::scanUnsupportedFeatures(highBytes), Features{UnsupportedPDFFeature::adobeDRM});
}

TEST(UnsupportedFeatureScanTest, FilesAreReadUpToTheLimit) {
  testsupport::TempDir dir;
  // Both files are longer than the limit. The first has its two needles wholly before it, the
  // second has its needle wholly behind it, so the size of a file alone does not decide.
  testsupport::writeBytes(dir.file("inside.pdf"), bytesWith(2'500'000, 1'999'000, "/XFA Adobe.PPKMS"));
  testsupport::writeBytes(dir.file("beyond.pdf"), bytesWith(2'500'000, 2'000'001, "/XFA"));
  EXPECT_EQ(document::scanUnsupportedFeaturesAtPath(dir.file("inside.pdf")),
            (Features{UnsupportedPDFFeature::xfa, UnsupportedPDFFeature::adobeDRM}));
  EXPECT_EQ(document::scanUnsupportedFeaturesAtPath(dir.file("beyond.pdf")), Features{});
  // A path that cannot be read as a file gives an empty list, the same answer as a file without
  // findings.
  EXPECT_EQ(document::scanUnsupportedFeaturesAtPath(dir.file("missing.pdf")), Features{});
  EXPECT_EQ(document::scanUnsupportedFeaturesAtPath(""), Features{});
  EXPECT_EQ(document::scanUnsupportedFeaturesAtPath(dir.path()), Features{});  // a folder is not a file
}

TEST(UnsupportedFeatureScanTest, RawValuesRoundTrip) {
  for (auto feature : {UnsupportedPDFFeature::xfa, UnsupportedPDFFeature::adobeDRM}) {
    EXPECT_EQ(document::unsupportedFeatureFromRawValue(document::rawValue(feature)), feature);
  }
  EXPECT_EQ(document::rawValue(UnsupportedPDFFeature::adobeDRM), "adobeDRM");
  // The raw value is matched exactly, so the name in capitals is unknown and gives no feature
  // rather than a default.
  EXPECT_EQ(document::unsupportedFeatureFromRawValue("XFA"), std::nullopt);
  EXPECT_EQ(document::unsupportedFeatureFromRawValue(""), std::nullopt);
}

}  // namespace
