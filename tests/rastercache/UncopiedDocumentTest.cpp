// A document of which no copy can be made for matched renders (the writer stops on a damaged object that no
// page uses) still shows its pages: the cache says so once, stops trying until the next edit, and the
// thumbnails and the editor's view draw the pages the plain way.

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pdf/Page.h"
#include "rastercache/ThumbnailFixture.h"

namespace rastercache::testing {
namespace {

// One 600 x 800 page with a bar 40 points tall. The catalogue also names object 5, which the cross-reference
// stream places in object stream 6, whose header is no list of numbers: MuPDF draws the page, but writing
// the file loads object 5 and fails.
std::string pageBesideABrokenObjectStream() {
  std::string text = "%PDF-1.7\n";
  std::vector<std::size_t> offsets(8, 0);
  const auto object = [&](int number, const std::string& body) {
    offsets[static_cast<std::size_t>(number)] = text.size();
    text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  const auto stream = [](const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R >>");
  object(4, stream("", barContents(40)));
  object(6, stream("/Type /ObjStm /N 1 /First 4", "not a header"));
  offsets[7] = text.size();
  // Rows of type (1 byte), offset or stream (4), generation or index (2).
  std::string rows;
  const auto row = [&](int type, std::size_t field, int last) {
    rows += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xff);
    rows += static_cast<char>((last >> 8) & 0xff);
    rows += static_cast<char>(last & 0xff);
  };
  row(0, 0, 0xffff);
  for (int number = 1; number <= 7; ++number) {
    if (number == 5)
      row(2, 6, 0);
    else
      row(1, offsets[static_cast<std::size_t>(number)], 0);
  }
  text += "7 0 obj\n" + stream("/Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R", rows) + "\nendobj\n";
  text += "startxref\n" + std::to_string(offsets[7]) + "\n%%EOF\n";
  return text;
}

// The rows of the image whose middle pixel is dark.
int darkRows(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  int rows = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* pixel = rgb.constScanLine(y) + (rgb.width() / 2) * 3;
    rows += std::max({pixel[0], pixel[1], pixel[2]}) < 128;
  }
  return rows;
}

class UncopiedDocument : public ThumbnailTest {
 protected:
  void SetUp() override {
    open(pageBesideABrokenObjectStream());
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 1);
    ASSERT_THROW(document->writeDecrypted(), std::exception);
    page = document->page(0);
  }

  void askForPage() {
    cache->requestPage(page, page->stableID(), gridOf(600, 800), pdf::Box::crop, nullptr, kPageBounds, kPageBounds);
  }
  std::vector<std::string> plainLines() const { return logged.starting("no copy for matched renders"); }

  LoggedLines logged;
  std::shared_ptr<pdf::Page> page;
};

TEST_F(UncopiedDocument, TheCacheSaysSoOnceAndQueuesNothingMoreUntilAnEdit) {
  EXPECT_FALSE(cache->drawsPlain(*document));
  askForPage();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(cache->drawsPlain(*document));
  ASSERT_EQ(plainLines().size(), 1u);
  EXPECT_NE(plainLines().front().find("pages drawn plain"), std::string::npos);

  // Later requests, at any size, and snapshots for thumbnails try no copy again and hold no serving window
  // that would keep the view from drawing the page itself.
  for (const int width : {600, 300, 1200}) {
    cache->requestPage(page, page->stableID(), gridOf(width, width * 4 / 3), pdf::Box::crop, nullptr, kPageBounds,
                       kPageBounds);
    EXPECT_TRUE(cache->high.empty());
    EXPECT_FALSE(cache->documentSnapshot(*document));
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(plainLines().size(), 1u);
  clock.advance(MatchedRasterCache::kServingGraceSeconds + 0.1);
  EXPECT_FALSE(cache->isServing(page->stableID(), gridOf(600, 800)));
  EXPECT_TRUE(renderer->recordedCalls().empty());

  // An edit makes a new revision, which may write: it is tried once more.
  cache->invalidatePages({0}, document);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(cache->drawsPlain(*document));
  askForPage();
  ASSERT_TRUE(settle());
  EXPECT_EQ(plainLines().size(), 2u);

  // Closing the document forgets it all.
  cache->forgetDocument(document);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(cache->uncopiedRevisions.empty());
}

TEST_F(UncopiedDocument, ThumbnailsAreDrawnThePlainWay) {
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(renderedPages().empty());
  const QImage image = store->image(0);
  ASSERT_FALSE(image.isNull());
  // The bar is 40 of 800 points: a twentieth of the thumbnail's rows.
  EXPECT_NEAR(darkRows(image), image.height() / 20, 1);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(plainLines().size(), 1u);

  // An edit draws the thumbnail again, the plain way once more.
  store->invalidate({0}, true);
  clock.advance(0.05);
  ASSERT_TRUE(settle());
  EXPECT_EQ(stored, 2);
  EXPECT_TRUE(renderedPages().empty());
  EXPECT_EQ(plainLines().size(), 2u);
  EXPECT_EQ(darkRows(store->image(0)), darkRows(image));
}

}  // namespace
}  // namespace rastercache::testing
