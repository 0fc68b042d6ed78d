#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Fixtures.h"
#include "platform/core/InputLimits.h"
#include "platform/core/Zlib.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/Reader.h"
#include "platform/pdf/TextSearch.h"

namespace {

const std::vector<std::string> kTwoPages = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
};

std::string text(const core::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The file's own cross-reference table stays, but the newest section lists no object and names itself as
// the one before it: the chain loops before it reaches anything.
core::Bytes prevChainLoop() {
  std::string file = text(pdftest::buildPdf(kTwoPages));
  const std::string offset = std::to_string(file.size());
  file += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + offset + " >>\nstartxref\n" +
          offset + "\n%%EOF\n";
  return core::bytesOf(file);
}

// The objects as written, but a cross-reference stream of zero-width rows in place of the table.
core::Bytes zeroWidthXRefStream() {
  std::string file = text(pdftest::buildPdf(kTwoPages));
  file.resize(file.rfind("xref\n"));
  const std::string offset = std::to_string(file.size());
  file += "5 0 obj\n<< /Type /XRef /Size 6 /W [0 0 0] /Root 1 0 R /Length 0 >>\nstream\n\nendstream\nendobj\n";
  file += "startxref\n" + offset + "\n%%EOF\n";
  return core::bytesOf(file);
}

TEST(DamagedFiles, CrossReferenceDataThatLeadsNowhereIsRebuiltFromTheFile) {
  for (const auto& [name, bytes] : {std::pair{"a /Prev chain that loops", prevChainLoop()},
                                    std::pair{"a stream of zero-width rows", zeroWidthXRefStream()}}) {
    SCOPED_TRACE(name);
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::open(bytes);
    } catch (const pdf::NotAPdfError& error) {
      FAIL() << "refused: " << error.what();
    }
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_EQ(pdftest::sizeOf(document->page(1)->bounds(pdf::Box::media)), (std::pair{300.f, 300.f}));
  }
}

TEST(DamagedFiles, AFileWhereNoPageTreeCanBeFoundIsRefused) {
  std::string file = text(pdftest::buildPdf({"<< /Type /Catalog >>", "<< /Type /Pages /Count 0 >>"}));
  EXPECT_THROW(pdf::Document::open(core::bytesOf(file)), pdf::NotAPdfError);
  // A page tree with no page is a real, empty document.
  EXPECT_EQ(pdf::Document::createEmpty()->pageCount(), 0);
}

TEST(OpeningFiles, ReadsAPdfWhoseHeaderFollowsOtherBytesAndRefusesOthersEarly) {
  testsupport::TempDir dir;
  const std::string late = dir.file("late.pdf");
  testsupport::writeBytes(late, core::bytesOf(std::string(1000, ' ') + text(pdftest::buildPdf(kTwoPages))));
  EXPECT_EQ(pdf::Document::openFile(late)->pageCount(), 2);

  const std::string tooLate = dir.file("too-late.pdf");
  testsupport::writeBytes(tooLate, core::bytesOf(std::string(1100, ' ') + text(pdftest::buildPdf(kTwoPages))));
  EXPECT_THROW(pdf::Document::openFile(tooLate), pdf::NotAPdfError);
  // An endless file is refused from its first bytes: reading it whole would never end.
  EXPECT_THROW(pdf::Document::openFile("/dev/zero"), pdf::NotAPdfError);
  EXPECT_THROW(pdf::Document::openFile(dir.file("missing.pdf")), pdf::FileUnreadableError);
}

long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A page whose content stream inflates to 96 MB of tiny fills and text: recording or reading it whole
// would take gigabytes. Every road to the contents stops at the page content cap instead.
core::Bytes flateBombPage() {
  const std::string unit = "0 0 1 1 re f BT /F1 1 Tf (xxxxxxxxxxxxxxxx) Tj ET\n";
  std::string content = "BT /F1 24 Tf 20 150 Td (needle) Tj ET\n";
  while (content.size() < 96u * 1000 * 1000) content += unit;
  const auto packed = core::deflate(core::bytesOf(content), content.size());
  const std::string stream(packed->begin(), packed->end());
  return pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

TEST(DamagedFiles, AFlateBombPageOpensSearchesAndRendersWithinTheCap) {
  const core::Bytes bytes = flateBombPage();
  const long before = residentKiB();
  auto document = pdf::Document::open(bytes);
  ASSERT_EQ(document->pageCount(), 1);
  EXPECT_TRUE(pdf::findString(*document, "needle").empty());  // its text is left out, not half read

  gfx::Pixmap pixmap(200, 200);
  gfx::Context context = gfx::Context::forPixmap(pixmap);
  pdf::drawPage(context, *document->page(0));

  const auto reader = pdf::Reader::open(bytes);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->recordContents(0));
  // 96 MB of content bytes fit under the cap: they are read, or refused, never more.
  if (const auto contents = reader->pageContents(0)) {
    EXPECT_LE(contents->size(), core::limits::kPageContentMemoryLimit);
  }

  const long grownMiB = (peakResidentKiB() - before) / 1024;
  std::printf("Flate bomb: 96 MB of content from a %zu-byte file; resident memory grew by at most %ld MiB\n",
              bytes.size(), grownMiB);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine and adds its shadow: resident figures say nothing there.
  EXPECT_LT(grownMiB, long(core::limits::kPageContentMemoryLimit >> 20) + 192);
#endif
}

}  // namespace
