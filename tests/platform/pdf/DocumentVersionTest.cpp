// The version a document reports: its header's, raised or lowered by the catalog's /Version, also while the
// document is still locked.

#include <gtest/gtest.h>

#include <string>

#include "Fixtures.h"

namespace {

// A one-page file whose header names `header` ("1.4") and whose catalog holds `catalogExtras`.
core::Bytes fileWithVersion(const std::string& header, const std::string& catalogExtras = "") {
  core::Bytes bytes = pdftest::buildPdf({"<< /Type /Catalog /Pages 2 0 R " + catalogExtras + " >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  // The header has a fixed width, so the cross-reference offsets stay right.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "%PDF-1.7");
  std::copy(header.begin(), header.end(), bytes.begin() + 5);
  return bytes;
}

TEST(DocumentVersion, HeaderAndCatalog) {
  struct Case {
    std::string header;
    std::string catalogExtras;
    pdf::Document::Version expected;
  };
  const Case cases[] = {
      {"1.4", "", {1, 4}},
      {"1.7", "", {1, 7}},
      {"2.0", "", {2, 0}},
      {"1.4", "/Version /1.7", {1, 7}},  // a later revision declared in the catalog
      {"1.3", "/Version /2.0", {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " " + c.catalogExtras);
    auto document = pdf::Document::open(fileWithVersion(c.header, c.catalogExtras));
    EXPECT_EQ(document->version(), c.expected);
  }
}

TEST(DocumentVersion, LockedFileTellsItsVersionBeforeAndAfterUnlocking) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), fileWithVersion("1.4"));
  const auto result = testsupport::run(
      {"qpdf", dir.file("in.pdf"), dir.file("out.pdf"), "--encrypt", "user", "owner", "256", "--"});
  ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 3) << result.err;
  auto document = pdf::Document::open(testsupport::readBytes(dir.file("out.pdf")));
  ASSERT_TRUE(document->isLocked());
  const pdf::Document::Version locked = document->version();
  EXPECT_GE(locked.major * 10 + locked.minor, 17);  // AES-256 needs at least 1.7 (qpdf adds an extension level)
  ASSERT_TRUE(document->unlock("user"));
  EXPECT_EQ(document->version(), locked);
}

TEST(DocumentVersion, NewDocumentHasOne) {
  const pdf::Document::Version version = pdf::Document::createBlank()->version();
  EXPECT_EQ(version.major, 1);
  EXPECT_GE(version.minor, 0);
  EXPECT_LE(version.minor, 9);
}

}  // namespace
