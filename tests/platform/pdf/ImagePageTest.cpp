/*
 * Inserts images into PDF documents as pages and checks both what is stored and what is drawn. The
 * tests build pictures in memory, encode them and hand the bytes to insertImagePage. storedImage
 * and colourSpaceOf then read the image's entries straight from the page dictionary, while
 * drawnByMuPdf and drawnByPoppler turn a saved file back into RGB888 pixels. One image pixel
 * becomes one point on the page, so a drawing at 72 dpi lines up sample by sample with the source,
 * and largestDifference can compare it with what onWhite predicts.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <optional>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"

namespace {

// Lets Qt write the image into a byte array through a QBuffer. A failed save is recorded as a test
// failure that names the format, but the function still returns whatever was written, because a
// fatal ASSERT cannot be used in a function that returns a value.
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

// Follows Resources and XObject from the page dictionary and takes the first entry there, so the
// image must be the page's first XObject. The values are copied out, so the result does not depend
// on the document afterwards.
StoredImage storedImage(pdf::Document& document, int pageIndex) {
  pdf_obj* page = document.page(pageIndex)->object();
  pdf_obj* image = mupdf::guarded([&](fz_context* ctx) {
    return pdf_dict_getl(ctx, page, PDF_NAME(Resources), PDF_NAME(XObject), nullptr);
  });
  // Picked by position, which spares the test from knowing the resource name the image was given.
  image = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_val(ctx, image, 0); });
  StoredImage stored;
  // The raw stream is the data with its filter still applied: for a JPEG the JPEG file itself, for
  // Flate the compressed bytes. The caller owns the returned buffer, so its reference is adopted
  // here.
  auto raw = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_load_raw_stream(ctx, image); }));
  stored.raw.assign(raw.get()->data, raw.get()->data + raw.get()->len);
  // pdf_to_name gives an empty string for anything that is not a name, so a missing Filter, or one
  // written as an array, reads as "".
  stored.filter = mupdf::guarded([&](fz_context* ctx) { return pdf_to_name(ctx, pdf_dict_get(ctx, image, PDF_NAME(Filter))); });
  stored.hasSoftMask = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, image, PDF_NAME(SMask)) != nullptr; });
  stored.width = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_int(ctx, image, PDF_NAME(Width)); });
  stored.height = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_int(ctx, image, PDF_NAME(Height)); });
  return stored;
}

TEST(ImagePageTest, JpegIsEmbeddedAsItIsOnAPageOfItsSize) {
  const core::Bytes jpeg = encoded(filled(120, 80, QImage::Format_RGB32, Qt::darkCyan), "JPG");
  auto document = pdf::Document::createBlank();
  // The blank document already has one page. Inserting at 0 puts the image before it, which gives
  // index 0 and a count of 2.
  auto page = document->insertImagePage(0, jpeg);
  EXPECT_EQ(page->index(), 0);
  EXPECT_EQ(document->pageCount(), 2);
  EXPECT_EQ(pdftest::sizeOf(page->bounds(pdf::Box::media)), std::make_pair(120.f, 80.f));
  const StoredImage stored = storedImage(*document, 0);
  EXPECT_EQ(stored.filter, "DCTDecode");
  // Equal bytes show that the JPEG was not decoded and compressed again, which would lose quality.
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
    // Position 5 lies beyond the end of an empty document; the page is still expected to arrive,
    // as page 0.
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
  // Over white, a channel becomes (value * 128 + 255 * 127) / 255 at alpha 128: red 255 stays 255,
  // while green and blue 0 become 127.
  const Case cases[] = {{QColor(200, 40, 10, 255), 200, 40, 10}, {QColor(255, 0, 0, 128), 255, 127, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour.name(QColor::HexArgb).toStdString());
    auto document = pdf::Document::createEmpty();
    document->insertImagePage(0, encoded(filled(4, 4, QImage::Format_ARGB32, c.colour), "PNG"));
    auto reopened = pdf::Document::open(document->write());
    fz_page* page = reopened->page(0)->liveFzPage();
    auto pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
      // The identity matrix gives one pixel per point. The last argument asks for no alpha
      // channel, so the pixmap starts out white and has three bytes per pixel.
      return fz_new_pixmap_from_page(ctx, page, fz_identity, fz_device_rgb(ctx), 0);
    }));
    // Row 2, column 2 of the 4 by 4 picture: two strides down, then two pixels of 3 bytes along.
    // Rows are stepped by stride, since it need not equal width times 3.
    const unsigned char* centre = pixmap.get()->samples + 2 * pixmap.get()->stride + 2 * 3;
    EXPECT_NEAR(centre[0], c.red, 3);
    EXPECT_NEAR(centre[1], c.green, 3);
    EXPECT_NEAR(centre[2], c.blue, 3);
  }
}

// A picture with detail in every channel, so that a predictor or a colour conversion that goes wrong shows.
QImage pattern(int width, int height, QImage::Format format) {
  // The picture is made with alpha first and converted afterwards, so each format starts from the
  // same formula. Pixel (1, 2) gets red 9, green 22, blue 42 and alpha 39; a target format without
  // alpha drops the last.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba((x * 7 + y) % 256, (y * 11) % 256, (x * y + 40) % 256, (x * 9 + y * 5 + 20) % 256));
  return image.convertToFormat(format);
}

// A baseline TIFF (uncompressed RGB, one strip): Qt here has no TIFF writer.
core::Bytes tiffOf(const QImage& source) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  const auto width = std::uint32_t(rgb.width()), height = std::uint32_t(rgb.height());
  // The TIFF header: "II" for little-endian, the number 42, and the offset of the directory, 8,
  // which is right behind these eight bytes.
  core::Bytes out{'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](std::uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  constexpr std::uint32_t kEntries = 10;
  // Offsets are worked out before anything is written: 8 header bytes, a 2-byte count, 10 entries
  // of 12 bytes and the 4-byte end marker put the bit depths at 134 and the pixels at 140.
  // kEntries must therefore match the number of entry calls below, and the order of writing must
  // stay as it is.
  const std::uint32_t bitsAt = 8 + 2 + kEntries * 12 + 4, dataAt = bitsAt + 6;
  put16(kEntries);
  // Writes one 12-byte directory entry. A value of up to four bytes sits in the entry itself; the
  // three 16-bit depths of tag 258 need six, so that entry carries their offset instead. TIFF
  // wants the tags in ascending order.
  auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
    put16(tag), put16(type), put32(count);
    type == 3 && count == 1 ? (put16(value), put16(0)) : put32(value);
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, 3, bitsAt);
  entry(259, 3, 1, 1);    // no compression
  entry(262, 3, 1, 2);    // RGB
  entry(273, 4, 1, dataAt);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, height);
  entry(279, 4, 1, width * height * 3);
  entry(284, 3, 1, 1);    // chunky
  // No further directory follows.
  put32(0);
  put16(8), put16(8), put16(8);
  // QImage pads its scan lines to a multiple of four bytes, but the strip must be tight. At width
  // 37 a row has 111 bytes of pixels in a 112-byte line, and only the 111 are copied.
  for (int y = 0; y < rgb.height(); ++y) out.insert(out.end(), rgb.constScanLine(y), rgb.constScanLine(y) + width * 3);
  return out;
}

// What a reader shows of the image on a white page.
QImage onWhite(const QImage& image) {
  // Painting blends by alpha, so an opaque source comes out with its own colours and one function
  // gives the expected picture for both kinds.
  QImage shown(image.size(), QImage::Format_RGB888);
  shown.fill(Qt::white);
  QPainter painter(&shown);
  painter.drawImage(0, 0, image);
  return shown;
}

// Opens the saved bytes afresh and draws the first page at one pixel per point, so the result
// depends on what was written and not on the document in memory.
QImage drawnByMuPdf(const core::Bytes& pdf) {
  auto reopened = pdf::Document::open(pdf);
  fz_page* page = reopened->page(0)->liveFzPage();
  auto pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap_from_page(ctx, page, fz_identity, fz_device_rgb(ctx), 0);
  }));
  const fz_pixmap* p = pixmap.get();
  QImage image(p->w, p->h, QImage::Format_RGB888);
  // Copied row by row, because the pixmap's stride and the padded scan line of the QImage can
  // differ.
  for (int y = 0; y < p->h; ++y) std::memcpy(image.scanLine(y), p->samples + y * p->stride, std::size_t(p->w) * 3);
  return image;
}

// Poppler blends neighbouring samples when it draws an image at its own size; five times larger it draws
// each sample as a block, whose centre is the sample as read.
std::optional<QImage> drawnByPoppler(const core::Bytes& pdf) {
  // An empty result means that there is no picture to compare, either because pdftoppm is missing
  // or because it failed.
  if (!testsupport::haveTool("pdftoppm")) return std::nullopt;
  constexpr int kScale = 5;
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), pdf);
  // At 360 dpi each point becomes 5 by 5 pixels, so a 37 by 23 page is drawn as 185 by 115. With
  // -singlefile the output is named out.png, without a page number.
  const auto result = testsupport::run({"pdftoppm", "-r", std::to_string(72 * kScale), "-png", "-f", "1", "-l", "1",
                                        "-singlefile", dir.file("in.pdf"), dir.file("out")});
  if (result.exitCode != 0) return std::nullopt;
  const QImage drawn = QImage(QString::fromStdString(dir.file("out.png"))).convertToFormat(QImage::Format_RGB888);
  QImage samples(drawn.width() / kScale, drawn.height() / kScale, QImage::Format_RGB888);
  for (int y = 0; y < samples.height(); ++y)
    for (int x = 0; x < samples.width(); ++x)
      samples.setPixel(x, y, drawn.pixel(x * kScale + kScale / 2, y * kScale + kScale / 2));
  return samples;
}

// The largest difference of one sample between two pictures of the same size; 256 when the sizes differ.
int largestDifference(const QImage& a, const QImage& b) {
  // Two bytes differ by 255 at most, so 256 exceeds any tolerance and a wrong size fails the
  // comparison.
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* p = a.constScanLine(y);
    const uchar* q = b.constScanLine(y);
    // Both pictures must be RGB888: three bytes per pixel are compared, and the padding at the end
    // of a line is left out.
    for (int i = 0; i < a.width() * 3; ++i) largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
  }
  return largest;
}

// A colour space is either a plain name such as DeviceRGB or an array that starts with its family
// name, as Indexed does; in both cases that name is returned.
std::string colourSpaceOf(pdf::Document& document) {
  pdf_obj* page = document.page(0)->object();
  return mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* image = pdf_dict_get_val(ctx, pdf_dict_getl(ctx, page, PDF_NAME(Resources), PDF_NAME(XObject), nullptr), 0);
    pdf_obj* space = pdf_dict_get(ctx, image, PDF_NAME(ColorSpace));
    return pdf_to_name(ctx, pdf_is_array(ctx, space) ? pdf_array_get(ctx, space, 0) : space);
  });
}

// Every kind of image a user inserts, saved the way a save appends it, and drawn by MuPDF and poppler:
// each sample as the source has it (JPEG and blended transparency within rounding of their decoders).
TEST(ImagePageTest, EveryKindIsStoredCompressedAndDrawsAsItsSource) {
  struct Case {
    const char* name;
    core::Bytes bytes;
    QImage source;
    const char* filter;
    const char* colourSpace;
    bool softMask;
    int tolerance;
  };
  const QImage rgb = pattern(37, 23, QImage::Format_RGB888);
  const QImage grey = pattern(41, 19, QImage::Format_Grayscale8);
  const QImage alpha = pattern(29, 31, QImage::Format_ARGB32);
  // Reduced to a palette before encoding, so the reduced colours are the source to compare with
  // and the tolerance can be 0.
  const QImage palette = pattern(30, 20, QImage::Format_RGB888).convertToFormat(QImage::Format_Indexed8);
  const QImage deepGrey = pattern(26, 18, QImage::Format_Grayscale16);
  const core::Bytes jpeg = encoded(pattern(48, 32, QImage::Format_RGB888), "JPG");
  // JPEG loses detail when it is encoded. The expected picture is therefore what Qt decodes from
  // the same bytes, not the pattern, and the tolerance covers only the difference between
  // decoders.
  QImage jpegPixels;
  jpegPixels.loadFromData(jpeg.data(), int(jpeg.size()));
  const Case cases[] = {
      {"PNG RGB", encoded(rgb, "PNG"), rgb, "FlateDecode", "DeviceRGB", false, 0},
      {"PNG grey", encoded(grey, "PNG"), grey, "FlateDecode", "DeviceGray", false, 0},
      {"PNG palette", encoded(palette, "PNG"), palette, "FlateDecode", "Indexed", false, 0},
      {"PNG with alpha", encoded(alpha, "PNG"), alpha, "FlateDecode", "DeviceRGB", true, 1},
      {"PNG grey, 16 bits", encoded(deepGrey, "PNG"), deepGrey, "FlateDecode", "DeviceGray", false, 0},
      {"JPEG", jpeg, jpegPixels, "DCTDecode", "DeviceRGB", false, 2},
      {"TIFF", tiffOf(rgb), rgb, "FlateDecode", "DeviceRGB", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document starts with a page of its own, and the image goes in front of it, where the
    // helpers look for page 0.
    auto document = pdftest::documentWithPageSizes({{200, 100}});
    document->insertImagePage(0, c.bytes);
    const StoredImage stored = storedImage(*document, 0);
    EXPECT_EQ(stored.filter, c.filter);
    EXPECT_EQ(colourSpaceOf(*document), c.colourSpace);
    EXPECT_EQ(stored.hasSoftMask, c.softMask);

    const core::Bytes saved = document->writeIncremental();
    EXPECT_TRUE(pdftest::qpdfCheck(saved).passed);
    const QImage expected = onWhite(c.source);
    EXPECT_LE(largestDifference(drawnByMuPdf(saved), expected), c.tolerance) << "MuPDF";
    if (const auto poppler = drawnByPoppler(saved)) {
      EXPECT_LE(largestDifference(*poppler, expected), c.tolerance) << "poppler";
    }
  }
}

// A PNG that PDF can read as it is goes in at its own size: the stored data is the PNG's own.
TEST(ImagePageTest, PngDataGoesInAsItIs) {
  const core::Bytes png = encoded(pattern(64, 48, QImage::Format_RGB888), "PNG");
  auto document = pdf::Document::createEmpty();
  document->insertImagePage(0, png);
  const StoredImage stored = storedImage(*document, 0);
  // The search succeeds only if the stored data is one unbroken run in the file. Each IDAT chunk
  // has its own length, type and checksum, so the picture has to be small enough for its data to
  // fit in one chunk.
  const std::string_view file = core::textView(png);
  EXPECT_NE(file.find(core::textView(stored.raw)), std::string_view::npos) << "the IDAT data, byte for byte";
}

TEST(ImagePageTest, UnreadableImageThrowsAndChangesNothing) {
  auto document = pdf::Document::createBlank();
  // The second string begins like a JPEG and then breaks off. Its length is given because it
  // contains a zero byte, which would otherwise end it after three characters.
  for (const std::string& junk : {std::string("not an image"), std::string("\xFF\xD8\xFF\x00\x01", 5)}) {
    EXPECT_THROW(document->insertImagePage(0, core::bytesOf(junk)), std::runtime_error);
    EXPECT_EQ(document->pageCount(), 1);
  }
}

}  // namespace
