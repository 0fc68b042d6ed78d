/*
 * Draws one set of shapes through a drawing context into pixmaps that differ in channel order and
 * opacity, then compares the results pixel by pixel as Qt images. Raw sample bytes are checked as
 * well where a Qt image would hide a difference, such as the order of channels or the fourth byte
 * of an opaque pixmap. Contexts live in inner scopes, so drawing has ended before pixels are read.
 * Checks for drawn content keep two equally blank results from passing.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "support/PdfFromObjects.h"

using gfx::Context;
using gfx::PixelOrder;
using gfx::Pixmap;
using gfx::Rgba;

namespace {

// Opaque and translucent shapes, a translucent stroke and an image with its own alpha.
void drawSample(Context& c) {
  c.setFillColor({0.9f, 0.2f, 0.1f, 1});
  c.fillRect({2, 2, 20, 12});
  c.setFillColor({0.1f, 0.5f, 0.8f, 0.6f});
  c.fillPath(gfx::Path::ellipse({8, 6, 26, 20}));
  c.setStrokeColor({0.2f, 0.7f, 0.3f, 0.5f});
  c.setLineWidth(3);
  c.strokeRect({4, 4, 30, 22});
  QImage source(4, 4, QImage::Format_ARGB32);
  // Alpha is 60 * x + 50 * y, of which qRgba keeps the low eight bits: (1, 1) gets 110, while (3,
  // 3) gives 330 and wraps to 74. The image thus mixes clear, faint and strong pixels.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) source.setPixel(x, y, qRgba(40 * x, 200, 60 * y, 60 * x + 50 * y));
  c.drawImage(gfx::Image::fromQImage(source), {20, 2, 12, 12});
}

TEST(PixmapTest, BgraImageShowsTheColoursOfRgba) {
  Pixmap rgba(36, 28), bgra(36, 28, PixelOrder::bgra);
  for (Pixmap* pixmap : {&rgba, &bgra}) {
    // The context ends with each pass of the loop, before the comparison below reads the pixmap.
    Context c = Context::forPixmap(*pixmap);
    drawSample(c);
  }
  EXPECT_EQ(bgra.image().format(), QImage::Format_ARGB32_Premultiplied);
  // Equal addresses show that the image views the pixmap's own memory, so the pixmap has to
  // outlive it. bits() could detach and return another buffer, hence constBits().
  EXPECT_EQ(bgra.image().constBits(), bgra.samples());
  const QImage expected = rgba.image(), actual = bgra.image();
  // One count is reported at the end instead of up to 36 * 28 = 1008 separate failures.
  int differing = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 36; ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // The left side of the stroked rectangle is centred on x = 4 and 3 wide, so it spans 2.5 to 5.5
  // and touches this pixel.
  EXPECT_NE(expected.pixel(5, 24), 0u);  // something was drawn
}

TEST(PixmapTest, OpaqueBgraIsQtsRgb32AndMatchesRgbaOverTheBackground) {
  Pixmap rgba(36, 28), opaque = Pixmap::opaque(36, 28, Rgba::white());
  // Both pixmaps need the same white backdrop, or translucent shapes would blend to different
  // colours.
  rgba.fill(Rgba::white());
  for (Pixmap* pixmap : {&rgba, &opaque}) {
    Context c = Context::forPixmap(*pixmap);
    drawSample(c);
  }
  const QImage actual = opaque.image();
  // For an RGB32 image pixel() reports alpha 255 whatever the fourth byte holds, so equality below
  // also requires full alpha in the RGBA pixmap.
  EXPECT_EQ(actual.format(), QImage::Format_RGB32);
  EXPECT_EQ(actual.constBits(), opaque.samples());
  const QImage expected = rgba.image();
  int differing = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 36; ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // No shape reaches left of x = 2, so the corner still shows the background.
  EXPECT_EQ(actual.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(PixmapTest, FillFollowsTheOrder) {
  Pixmap rgba(3, 2), bgra(3, 2, PixelOrder::bgra), opaque = Pixmap::opaque(3, 2, Rgba::black(), PixelOrder::rgba);
  rgba.fill({1, 0.5f, 0, 0.5f});
  bgra.fill({1, 0.5f, 0, 0.5f});
  opaque.fill({1, 0.5f, 0, 0.5f});  // an opaque pixmap stays opaque
  const std::uint8_t* p = rgba.samples();
  // Samples are premultiplied: red 1 * 0.5 gives 128, green 0.5 * 0.5 gives 64, and alpha 0.5
  // gives 128.
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{128, 64, 0, 128}));
  // One stride leads to the second row and 8 bytes skip two pixels of 4 bytes, which is pixel (2,
  // 1).
  p = bgra.samples() + bgra.stride() + 8;  // the last pixel
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 64, 128, 128}));
  EXPECT_EQ(opaque.image().format(), QImage::Format_RGBX8888);
  // The colour is stored at full strength with its alpha ignored. Premultiplying it, or blending
  // it over the black, would give (128, 64, 0).
  EXPECT_EQ(opaque.image().pixel(2, 1), qRgb(255, 128, 0));
}

// Over an opaque backdrop MuPDF's blend modes, soft masks, knockout groups and masked images leave alpha one
// short of full; finishing the context makes it full again.
TEST(PixmapTest, OpaquePixmapStaysOpaqueUnderTransparency) {
  const std::string contents =
      "q /Half gs 1 0 0 rg 10 10 80 80 re f Q\n"
      "q /Mult gs 0 0 1 rg 30 30 80 80 re f Q\n"
      "q /Masked gs 0 0.6 0 rg 0 0 120 120 re f Q\n"
      "q 0.37 0 0 0.37 5 60 cm /Knock Do Q\n"
      "q 50 0 0 50 60 5 cm /Im Do Q\n"
      "q /Soft gs 40 0 0 40 5 5 cm /Im Do Q\n";
  const std::string mask = "0.3 g 0 0 120 60 re f 0.8 g 0 60 120 60 re f";
  const std::string knock = "0.5 0.5 0 rg 0 0 100 100 re f 0 0.5 0.5 rg 50 50 100 100 re f";
  // The explicit length matters: the data begins with a zero byte, at which a plain C string would
  // end. Twelve bytes fill 2 x 2 RGB pixels, four fill the matching grey mask.
  const std::string rgb(12, '\x90'), alpha = std::string("\x00\x01\x7f\xfe", 4);
  // /Length counts the data alone, not the line break put before endstream.
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // References such as 4 0 R count the entries of this list from one, so inserting or moving an
  // entry means renumbering them.
  const core::Bytes bytes = core::bytesOf(testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 120] /Contents 4 0 R /Resources << /ExtGState << "
      "/Half << /ca 0.5 >> /Mult << /ca 0.7 /BM /Multiply >> "
      "/Masked << /ca 0.9 /SMask << /S /Luminosity /G 5 0 R >> >> /Soft << /ca 0.33 >> >> "
      "/XObject << /Knock 6 0 R /Im 7 0 R >> >> >>",
      stream("", contents),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 120 120] /Group << /S /Transparency /CS /DeviceGray >>", mask),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 150 150] /Group << /S /Transparency /K true /I true >> "
             "/Resources << /ExtGState << /A << /ca 0.6 /BM /Screen >> >> >>",
             "/A gs " + knock),
      stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             "/SMask 8 0 R",
             rgb),
      stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", alpha),
  }));
  auto document = pdf::Document::open(bytes);
  Pixmap pixmap = Pixmap::opaque(238, 240, Rgba::white());  // rows of a width not a multiple of 4
  {
    // The inner scope ends the context before the samples are read, since alpha is only made full
    // again at that point.
    Context c = Context::forPixmap(pixmap, 2);
    pdf::drawPage(c, *document->page(0));
  }
  int translucent = 0, coloured = 0;
  for (int y = 0; y < 240; ++y) {
    const std::uint8_t* row = pixmap.samples() + y * pixmap.stride();
    for (int x = 0; x < 238; ++x) {
      // Alpha is read from the raw bytes, because the image of an opaque pixmap would report 255
      // by itself.
      if (row[x * 4 + 3] != 255) ++translucent;
      if (row[x * 4] != 255 || row[x * 4 + 1] != 255 || row[x * 4 + 2] != 255) ++coloured;
    }
  }
  EXPECT_EQ(translucent, 0);
  // An untouched white pixmap would also have no translucent pixels, so more than half of the
  // 57120 pixels must have changed.
  EXPECT_GT(coloured, 238 * 240 / 2);
}

}  // namespace
