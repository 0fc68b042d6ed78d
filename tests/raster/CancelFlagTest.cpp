#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/pdf/Reader.h"
#include "raster/BandPage.h"
#include "raster/CancelFlag.h"
#include "support/PdfFromObjects.h"

namespace raster {
namespace {

TEST(CancelFlagTest, CancellingAbortsTheLinkedCookiesOnly) {
  CancelFlag flag;
  fz_cookie linked{}, unlinked{}, laterUnlinked{};
  std::optional<CancelFlag::CookieLink> gone(std::in_place, flag, laterUnlinked);
  const CancelFlag::CookieLink link(flag, linked);
  gone.reset();
  EXPECT_EQ(linked.abort, 0);
  flag.cancel();
  EXPECT_TRUE(flag.isCancelled());
  EXPECT_EQ(linked.abort, 1);
  EXPECT_EQ(unlinked.abort, 0);
  EXPECT_EQ(laterUnlinked.abort, 0);

  // A cookie linked after the cancel is aborted at once.
  fz_cookie late{};
  const CancelFlag::CookieLink lateLink(flag, late);
  EXPECT_EQ(late.abort, 1);
}

}  // namespace
}  // namespace raster

namespace raster {
namespace {

// A render cancelled while its page is still being recorded (a content stream that takes minutes to run)
// stops the recording through the flag's cookie: nothing comes back, and quitting does not wait for it.
TEST(CancelFlagTest, CancelledRenderRecordsNoPage) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "0 0 1 1 re f\n";
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  });
  const auto reader = pdf::Reader::open(core::bytesOf(bytes));
  ASSERT_NE(reader, nullptr);
  CancelFlag running;
  EXPECT_TRUE(PageRasterizer::recordBandPage(*reader, 1, &running).has_value());
  CancelFlag cancelled;
  cancelled.cancel();
  EXPECT_FALSE(PageRasterizer::recordBandPage(*reader, 1, &cancelled).has_value());
  // Aborted from the start, MuPDF stops at once instead of running the page's 40,000 operators.
  fz_cookie whole{}, aborted{};
  aborted.abort = 1;
  reader->recordContents(0, &whole);
  reader->recordContents(0, &aborted);
  EXPECT_GT(whole.progress, 20000);
  EXPECT_LT(aborted.progress, 100);
}

}  // namespace
}  // namespace raster
