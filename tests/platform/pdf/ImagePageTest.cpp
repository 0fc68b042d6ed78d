#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"

namespace {

core::Bytes encoded(const QImage& image, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return core::Bytes(data.begin(), data.end());
}

QImage filled(int width, int height, QImage::Format format, QColor colour) {
  QImage image(width, height, format);
  image.fill(colour);
  return image;
}

// The image XObject drawn on a page: its stream data as stored and its dictionary entries.
struct StoredImage {
  core::Bytes raw;
  std::string filter;
  bool hasSoftMask = false;
  int width = 0, height = 0;
};

StoredImage storedImage(pdf::Document& document, int pageIndex) {
  pdf_obj* page = document.page(pageIndex)->object();
  pdf_obj* image = mupdf::guarded([&](fz_context* ctx) {
    return pdf_dict_getl(ctx, page, PDF_NAME(Resources), PDF_NAME(XObject), nullptr);
  });
  image = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_val(ctx, image, 0); });
  StoredImage stored;
  auto raw = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_load_raw_stream(ctx, image); }));
  stored.raw.assign(raw.get()->data, raw.get()->data + raw.get()->len);
  stored.filter = mupdf::guarded([&](fz_context* ctx) { return pdf_to_name(ctx, pdf_dict_get(ctx, image, PDF_NAME(Filter))); });
  stored.hasSoftMask = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, image, PDF_NAME(SMask)) != nullptr; });
  stored.width = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_int(ctx, image, PDF_NAME(Width)); });
  stored.height = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_int(ctx, image, PDF_NAME(Height)); });
  return stored;
}

TEST(ImagePageTest, JpegIsEmbeddedAsItIsOnAPageOfItsSize) {
  const core::Bytes jpeg = encoded(filled(120, 80, QImage::Format_RGB32, Qt::darkCyan), "JPG");
  auto document = pdf::Document::createBlank();
  auto page = document->insertImagePage(0, jpeg);
  EXPECT_EQ(page->index(), 0);
  EXPECT_EQ(document->pageCount(), 2);
  EXPECT_EQ(pdftest::sizeOf(page->bounds(pdf::Box::media)), std::make_pair(120.f, 80.f));
  const StoredImage stored = storedImage(*document, 0);
  EXPECT_EQ(stored.filter, "DCTDecode");
  EXPECT_EQ(stored.raw, jpeg);
}

TEST(ImagePageTest, OtherFormatsAreDecodedAndKeepTheirTransparency) {
  struct Case {
    const char* format;
    QImage image;
    bool softMask;
  };
  const Case cases[] = {
      {"PNG", filled(33, 17, QImage::Format_ARGB32, QColor(255, 0, 0, 128)), true},
      {"PNG", filled(40, 10, QImage::Format_Grayscale8, Qt::gray), false},
      {"BMP", filled(7, 9, QImage::Format_RGB32, Qt::blue), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto document = pdf::Document::createEmpty();
    auto page = document->insertImagePage(5, encoded(c.image, c.format));
    EXPECT_EQ(pdftest::sizeOf(page->bounds(pdf::Box::media)),
              std::make_pair(float(c.image.width()), float(c.image.height())));
    const StoredImage stored = storedImage(*document, 0);
    EXPECT_EQ(stored.width, c.image.width());
    EXPECT_EQ(stored.height, c.image.height());
    EXPECT_EQ(stored.hasSoftMask, c.softMask);
    EXPECT_TRUE(pdftest::qpdfCheck(document->write()).passed);
  }
}

// Drawn on white: opaque colours come back as they were, half-transparent ones half-blended.
TEST(ImagePageTest, ColourSurvivesTheRoundTrip) {
  struct Case {
    QColor colour;
    int red, green, blue;
  };
  const Case cases[] = {{QColor(200, 40, 10, 255), 200, 40, 10}, {QColor(255, 0, 0, 128), 255, 127, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour.name(QColor::HexArgb).toStdString());
    auto document = pdf::Document::createEmpty();
    document->insertImagePage(0, encoded(filled(4, 4, QImage::Format_ARGB32, c.colour), "PNG"));
    auto reopened = pdf::Document::open(document->write());
    fz_page* page = reopened->page(0)->liveFzPage();
    auto pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
      return fz_new_pixmap_from_page(ctx, page, fz_identity, fz_device_rgb(ctx), 0);
    }));
    const unsigned char* centre = pixmap.get()->samples + 2 * pixmap.get()->stride + 2 * 3;
    EXPECT_NEAR(centre[0], c.red, 3);
    EXPECT_NEAR(centre[1], c.green, 3);
    EXPECT_NEAR(centre[2], c.blue, 3);
  }
}

TEST(ImagePageTest, UnreadableImageThrowsAndChangesNothing) {
  auto document = pdf::Document::createBlank();
  for (const std::string& junk : {std::string("not an image"), std::string("\xFF\xD8\xFF\x00\x01", 5)}) {
    EXPECT_THROW(document->insertImagePage(0, core::bytesOf(junk)), std::runtime_error);
    EXPECT_EQ(document->pageCount(), 1);
  }
}

}  // namespace
