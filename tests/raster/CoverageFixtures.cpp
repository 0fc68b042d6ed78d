/*
 * Writes one-page PDFs as strings and turns them into snapshots and reference images for raster
 * tests. Helper functions build the content stream, and the page functions wrap it as object 4,
 * with an embedded font following from object 5 where text is drawn. Page entries refer to objects
 * by number, so the order in which objects are appended has to match those references. The
 * finished string goes to pageSnapshot, which keeps the bytes and opens them, and plainRender then
 * draws page index 0 of such a snapshot in a single pass for comparison.
 */
#include "raster/CoverageFixtures.h"

#include <cstdio>
#include <stdexcept>

#include "platform/core/Bytes.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Reader.h"
#include "raster/PageFixture.h"
#include "raster/RasterWorkerGate.h"

namespace rastertest {
namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Font object 5 (with 6 and 7) for DejaVu Sans, widths of printable ASCII as the font has them roughly.
std::vector<std::string> dejaVuObjects() {
  core::Bytes program;
  if (!core::readFile(kDejaVuSans, program)) throw std::runtime_error("DejaVu Sans is not installed");
  std::string widths;
  // One entry for each of the 95 codes from 32 to 126, in order: /Widths is indexed from
  // /FirstChar, so a missing entry would shift the width of the characters after it.
  for (int code = 32; code <= 126; ++code) widths += code == 32 ? "318 " : "600 ";
  return trueTypeFontObjects(5, program, "/BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 /Widths [" + widths + "]");
}

// The content has to be the first object because /Contents names it as 4, and the font follows as
// 5. With `font` set, this writes the page's /Resources itself, so `pageEntries` must not bring
// its own.
std::string pageWith(const std::string& content, const std::string& pageEntries = "", bool font = false) {
  OnePage page;
  page.pageEntries = "/Contents 4 0 R " + pageEntries;
  if (font) page.pageEntries += " /Resources << /Font << /F1 5 0 R >> >>";
  page.objects = {streamObject(content)};
  if (font) {
    const std::vector<std::string> fontObjects = dejaVuObjects();
    page.objects.insert(page.objects.end(), fontObjects.begin(), fontObjects.end());
  }
  return onePagePdf(page);
}

// Fixed notation, since PDF numbers have no exponent form. Four decimals keep the 0.05 pt steps of
// the hairline phases exact: 190.15 becomes 190.1500.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

std::string hairlines() {
  std::string content = "0 G ";
  for (int phase = 0; phase < 10; ++phase) {
    for (const double width : {0.0, 0.05}) {
      const double x = hairlineAt(phase, width, false), y = hairlineAt(phase, width, true);
      content += number(width) + " w " + number(x) + " 100 m " + number(x) + " 300 l S ";  // down
      content += number(width) + " w 40 " + number(y) + " m 560 " + number(y) + " l S ";  // across
    }
  }
  return content;
}

// Sizes go up by 1 until 12 and by 6 after it, so 6 to 48 gives 6, 7, 8, 9, 10, 11, 12, 18 and on
// to 48. Tm sets an absolute position, so a line's place depends on y alone and not on the line
// before.
std::string textContent(int fromSize, int toSize) {
  std::string content = "BT /F1 1 Tf ";
  double y = 760;
  for (int size = fromSize; size <= toSize && y > 40; size += size < 12 ? 1 : 6) {
    content += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 30 " + number(y) +
               " Tm (Zazolc gesla jazn: The quick brown fox 0123456789) Tj ";
    y -= size * 1.3;
  }
  return content + "ET";
}

std::string imageContent() {
  std::string hex;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      char px[8];
      // Red and green reach at most 180 and blue stays between 80 and 200, so a pixel is exactly
      // six hex digits and fits the buffer with its terminator.
      std::snprintf(px, sizeof px, "%02X%02X%02X", x * 60, y * 60, 200 - x * 40);
      hex += px;
    }
  return "q 200 0 0 200 100 400 cm BI /W 4 /H 4 /CS /RGB /BPC 8 /F /AHx ID " + hex + "> EI Q";
}

}  // namespace

// Phase 3 at width 0 gives x = 40 + 150 + 0.15 = 190.15, which is pixel position 380.3 at 2 pixels
// per point; the 0.05 pt line stands 25 pt further right. Lines across start at y 350, above the
// lines down, which end at 300, so the two sets do not cross.
double hairlineAt(int phase, double width, bool across) {
  const double offset = phase / 20.0;  // a tenth of a pixel at 2 pixels per point
  return across ? 350 + phase * 40 + (width > 0 ? 20 : 0) + offset : 40 + phase * 50 + (width > 0 ? 25 : 0) + offset;
}

const char* coveragePageName(CoveragePage page) {
  switch (page) {
    case CoveragePage::white: return "white";
    case CoveragePage::rectangles: return "rectangles";
    case CoveragePage::hairlines: return "hairlines";
    case CoveragePage::text: return "text";
    case CoveragePage::fills: return "fills";
    case CoveragePage::image: return "image";
    case CoveragePage::rotated: return "rotated";
    case CoveragePage::cropped: return "cropped";
  }
  return "";
}

std::string coveragePagePdf(CoveragePage page) {
  switch (page) {
    case CoveragePage::white:
      return pageWith("");
    case CoveragePage::rectangles:
      // Whole pixels at 2 pixels per point; then right edges 4 and 3 samples into a pixel.
      return pageWith("0 g 72 72 144 144 re f 300 72 16.25 100 re f 400 72 16.1875 100 re f");
    case CoveragePage::hairlines:
      return pageWith(hairlines());
    case CoveragePage::text:
      return pageWith(textContent(6, 48), "", true);
    case CoveragePage::fills:
      return pageWith("0.5 g 50 50 250 300 re f 0.9 0.2 0.1 rg 320 50 240 300 re f 0.1 0.3 0.8 rg 50 400 510 300 re f "
                      "0.75 g 100 450 100 100 re f");
    case CoveragePage::image:
      return pageWith(imageContent());
    case CoveragePage::rotated:
      return pageWith("0 g 100 100 200 100 re f " + textContent(12, 24), "/Rotate 90", true);
    case CoveragePage::cropped:
      // Black covers the whole Letter page, so ink reaches the 300 x 380 pt crop box from all four
      // sides, and the white square is the only unpainted-looking area inside it.
      return pageWith("0 g 0 0 612 792 re f 1 g 150 150 100 100 re f", "/CropBox [100 120 400 500]");
  }
  return {};
}

// The box content runs between q and Q so that a colour or clip it sets does not reach the text.
// The second Td is relative to the start of the first line, which puts the black text at y 560.
std::string darkBoxPdf(const std::string& boxContent, bool textOnIt, bool textBeside) {
  std::string content = "q " + boxContent + " Q ";
  if (textOnIt) {
    content += "BT /F1 14 Tf 1 g 160 590 Td (White on the box) Tj 0 g 0 -30 Td (Black on the box) Tj ET ";
  }
  if (textBeside) content += "BT 0 g /F1 12 Tf 150 470 Td (A line of text beside the box) Tj ET";
  return pageWith(content, "", true);
}

// The ' operator moves down by the 11 pt leading before it shows a line, so the first baseline is
// at 789. Whole lines of 81 characters, spaces included, are added until the count is reached:
// 3000 gives 38 lines, or 3078 characters. After 72 lines the baselines fall below the page.
std::string textPagePdf(int glyphs) {
  const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor in";
  std::string content = "BT /F1 9 Tf 11 TL 1 0 0 1 40 800 Tm ";
  int written = 0;
  while (written < glyphs) {
    content += "(" + line + ") '";
    written += static_cast<int>(line.size());
  }
  return pageWith(content + " ET", "/MediaBox [0 0 595 842]", true);
}

std::string farInkPdf() {
  OnePage page;
  page.pageEntries =
      "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> /Shading << /Sh1 8 0 R >> /Pattern << /P1 9 0 R >> >>";
  const std::string content =
      "0 G 10 w 0 j 10 M 120 600 m 300 620 l 120 650 S "   // a mitred join 36 pt past its corner
      "2 J 20 w 400 600 m 500 600 l S "                    // square caps 10 pt past the ends
      "1 j 0 J 0 w 40 560 m 560 561 l S "                  // a hairline, widened when drawn
      "BT 1 Tr 3 w /F1 40 Tf 100 450 Td (Wide pen) Tj ET "  // glyphs stroked with a wide pen
      "q 350 100 200 200 re W n /Sh1 sh Q "                 // an extended shading, clipped
      "/Pattern cs /P1 scn 100 320 400 80 re f";            // a tiling pattern
  page.objects = {streamObject(content)};
  const std::vector<std::string> font = dejaVuObjects();
  page.objects.insert(page.objects.end(), font.begin(), font.end());
  // The shading has to become object 8 and the pattern object 9, as the resources name them. That
  // holds only while the font takes exactly objects 5 to 7.
  page.objects.push_back(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [350 100 550 300] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
  // A 6 pt blue square in a 10 pt cell repeated every 12 pt, so bare paper shows between the
  // squares.
  page.objects.push_back(streamObject("0 0 1 rg 2 2 6 6 re f",
                                      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                      "/XStep 12 /YStep 12 /Resources << >>"));
  return onePagePdf(page);
}

std::string manyColoursPdf(int colours, bool translucent) {
  std::string content;
  for (int i = 0; i < colours; ++i) {
    const int x = 20 + (i % 40) * 14, y = 780 - (i / 40) * 14;
    // Red steps with i % 16 and green with i / 16, so colours are distinct up to 256 and repeat
    // after that. For i = 17 both are 17/255, and the square stands at x 258, y 780. Steps of
    // 16/255 are far too large for the four-decimal rounding to merge two colours.
    content += number((i % 16 * 16 + 1) / 255.0) + " " + number((i / 16 % 16 * 16 + 1) / 255.0) + " 0.3 rg " +
               std::to_string(x) + " " + std::to_string(y) + " 10.3 9.7 re f ";
  }
  // These shapes bring seven more colours: black, white, grey, the CMYK green, the red stroke, the
  // blue fill and the text. With 249 squares that makes 256.
  content +=
      "0 g 40 300 200 100 re f 1 g 60 320 80 60 re f "           // white over black
      "0.5 g 300 300 100 100 re f 0.1 0.7 0.2 0 k 420 300 100 100 re f "
      "0.8 0.1 0.1 RG 3.3 w 40 250 m 560 230 l S "               // a coloured stroke
      "q 300 100 150 100 re W n 0 0 1 rg 250 50 200 200 re f Q "  // a clipped fill
      "BT 0.2 0.2 0.6 rg /F1 14 Tf 40 200 Td (Colour text) Tj ET ";
  std::string entries;
  if (translucent) {
    // Comes last because the graphics state stays at half opacity from here on.
    content += "/Half gs 1 0 0 rg 100 100 300 50 re f";
    entries = "/Resources << /Font << /F1 5 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >>";
  }
  if (!translucent) return pageWith(content, "", true);
  // Assembled here rather than by pageWith, whose font option would write a second /Resources
  // entry without the /ExtGState one.
  OnePage page;
  page.pageEntries = "/Contents 4 0 R " + entries;
  page.objects = {streamObject(content)};
  const std::vector<std::string> fontObjects = dejaVuObjects();
  page.objects.insert(page.objects.end(), fontObjects.begin(), fontObjects.end());
  return onePagePdf(page);
}

raster::RasterPageSnapshot pageSnapshot(const std::string& pdfBytes, bool withWorkerDocument) {
  auto document = std::make_shared<raster::RasterDocumentSnapshot>();
  document->bytes = std::make_shared<const core::Bytes>(core::bytesOf(pdfBytes));
  // Opened from the bytes the snapshot holds, not from the argument, which may be a temporary
  // string.
  document->pdf = pdf::Reader::open(*document->bytes);
  if (!document->pdf) throw std::runtime_error("fixture does not open");
  if (withWorkerDocument) document->workerPDF = pdf::Reader::open(*document->bytes);
  document->workerGate = std::make_shared<raster::RasterWorkerGate>();
  raster::RasterPageSnapshot snapshot;
  snapshot.document = document;
  snapshot.pageNumber = 1;
  // Readers count pages from 0 and snapshots from 1. Without a crop box the bounds fall back to
  // Letter size.
  snapshot.bounds = document->pdf->pageBox(0, pdf::Box::crop).value_or(gfx::Rect{0, 0, 612, 792});
  return snapshot;
}

QImage plainRender(const raster::RasterPageSnapshot& snapshot, int width, int height) {
  const pdf::Reader& reader = *snapshot.document->pdf;
  mupdf::DisplayListRef list = reader.recordContents(0);
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(width, height, gfx::Rgba::white(), gfx::PixelOrder::rgba);
  {
    // The scale comes from the width alone, so the height passed in has to have the same
    // proportion to the bounds.
    const double scale = width / snapshot.bounds.width;
    gfx::Context context = gfx::Context::forPixmap(pixmap, scale);
    // Moves the corner of the bounds to the origin first, because the clip and the drawing after
    // it are given in page coordinates.
    context.translate(-snapshot.bounds.minX(), -snapshot.bounds.minY());
    context.clipToRect(snapshot.bounds);
    context.drawDisplayList(list);
    context.finish();
  }
  return pixmap.image().convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace rastertest
