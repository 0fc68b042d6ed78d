// A page's content streams joined, where one of them cannot be read: reading the page and copying it into a
// new PDF both leave that stream out with a log line and keep the others.

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"

namespace {

std::string stream(const std::string& dictionaryExtras, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + dictionaryExtras + " >>\nstream\n" + data + "\nendstream";
}

const std::string kFirst = "BT /F1 24 Tf 36 700 Td (Before) Tj ET";
const std::string kLast = "BT /F1 24 Tf 36 600 Td (After) Tj ET";

// One page whose /Contents lists a readable stream, one whose filter cannot be set up (no predictor works on
// 3-bit samples), and another readable one.
core::Bytes brokenMiddleStream() {
  return pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents [5 0 R 6 0 R 7 0 R] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream("", kFirst),
      stream(" /Filter /FlateDecode /DecodeParms << /Predictor 12 /BitsPerComponent 3 >>", "no data"),
      stream("", kLast),
  });
}

// Warnings logged while it lives.
class WarningCapture {
 public:
  WarningCapture() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    previous_ = qInstallMessageHandler(&WarningCapture::handle);
  }
  ~WarningCapture() { qInstallMessageHandler(previous_); }
  static std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtWarningMsg) return;
    std::lock_guard lock(mutex_);
    lines_.push_back(message.toStdString());
  }
  QtMessageHandler previous_ = nullptr;
  static inline std::mutex mutex_;
  static inline std::vector<std::string> lines_;
};

std::size_t linesLeavingOut(const std::vector<std::string>& lines) {
  std::size_t count = 0;
  for (const auto& line : lines) count += line.find("could not be read and were left out") != std::string::npos;
  return count;
}

TEST(PageContents, AnUnreadableStreamIsLeftOutOfTheReadContents) {
  WarningCapture log;
  const auto reader = pdf::Reader::open(brokenMiddleStream());
  ASSERT_TRUE(reader);
  const auto contents = reader->pageContents(0);
  ASSERT_TRUE(contents) << "one broken stream must not cost the page its readable ones";
  EXPECT_EQ(std::string(contents->begin(), contents->end()), kFirst + "\n" + kLast);
  EXPECT_EQ(linesLeavingOut(log.lines()), 1u);
}

TEST(PageContents, AnUnreadableStreamIsLeftOutOfACopiedPage) {
  WarningCapture log;
  const auto source = pdf::Document::open(brokenMiddleStream());
  ASSERT_TRUE(source);
  gfx::PdfBuilder builder;
  builder.beginPage({source->pdfDocument(), source->page(0)->object(), {}});
  const auto copy = pdf::Document::open(builder.finish());
  ASSERT_TRUE(copy);
  const auto text = copy->page(0)->text();
  const std::string shown = text->text(0, static_cast<int>(text->codes().size()));
  EXPECT_NE(shown.find("Before"), std::string::npos) << shown;
  EXPECT_NE(shown.find("After"), std::string::npos) << shown;
  EXPECT_GE(linesLeavingOut(log.lines()), 1u);
}

}  // namespace
