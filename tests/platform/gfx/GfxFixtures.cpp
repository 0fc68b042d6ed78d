/*
 * Makes the inputs the drawing tests share and reads pixels back from what they draw. Glyph runs
 * are laid out with MuPDF's own encoding and advances, so a test can draw the same run through
 * several routes. PDFs are put together as object strings whose position in one list fixes their
 * object numbers, and a support function turns that list into the final bytes. The pixel readers
 * take rows from the top, while PDF content counts y from the bottom.
 */
#include "GfxFixtures.h"

#include <QDir>
#include <QImage>

#include "platform/mupdf/Guard.h"
#include "support/PdfFromObjects.h"

namespace gfxtest {

mupdf::FontRef loadFont(const std::string& path) {
  return mupdf::FontRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_font_from_file(ctx, nullptr, path.c_str(), 0, 0); }));
}

gfx::GlyphRun glyphRun(const mupdf::FontRef& font, const std::string& text, float size, double x, double y) {
  gfx::GlyphRun run;
  run.font = font;
  run.size = size;
  double pen = x;
  // Reading bytes as unsigned keeps Latin-1 characters at 128 to 255 instead of turning them
  // negative where char is signed.
  for (unsigned char c : text) {
    const int gid = mupdf::guarded([&](fz_context* ctx) { return fz_encode_character(ctx, font.get(), c); });
    run.glyphs.push_back({gid, c, pen, y});
    // The advance is for size 1, so it is scaled: an advance of 0.5 at size 20 moves the pen 10
    // units. No kerning is added.
    pen += size * mupdf::guarded([&](fz_context* ctx) { return fz_advance_glyph(ctx, font.get(), gid, 0); });
  }
  return run;
}

namespace {
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

std::vector<std::uint8_t> makePdf(const std::vector<FixturePage>& pages) {
  // Objects: 1 catalog, 2 pages, 3 font, then per page: page, contents[, annot, appearance].
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("");  // pages, filled below
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string kids;
  for (const FixturePage& p : pages) {
    // Object n sits at index n - 1, so the push order below must match these numbers. After the
    // three shared objects the first page is 4 and its contents 5; an annotation and its
    // appearance take 6 and 7, and the next page is 8.
    const int pageNum = static_cast<int>(objects.size()) + 1;
    const int contentsNum = pageNum + 1;
    kids += std::to_string(pageNum) + " 0 R ";
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(p.width) + " " + number(p.height) + "]";
    if (!p.cropBox.empty())
      page += " /CropBox [" + number(p.cropBox[0]) + " " + number(p.cropBox[1]) + " " + number(p.cropBox[2]) + " " +
              number(p.cropBox[3]) + "]";
    if (p.rotate) page += " /Rotate " + std::to_string(p.rotate);
    page += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(contentsNum) + " 0 R";
    if (p.withSquareAnnotation) page += " /Annots [" + std::to_string(pageNum + 2) + " 0 R]";
    page += " >>";
    objects.push_back(page);
    // The text goes into a PDF literal string unescaped, so it must hold no backslash or
    // unbalanced parenthesis.
    const std::string content = "BT /F1 24 Tf 36 " + number(p.height - 92) + " Td (" + p.text + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    if (p.withSquareAnnotation) {
      // The rectangle is as large as the appearance's 100 by 100 box, so the appearance is moved
      // to (100, 100) without scaling.
      objects.push_back("<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] /IC [1 0 0] /F 4 /AP << /N " +
                        std::to_string(pageNum + 3) + " 0 R >> >>");
      const std::string ap = "1 0 0 rg 0 0 100 100 re f";
      objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length " + std::to_string(ap.size()) +
                        " >>\nstream\n" + ap + "\nendstream");
    }
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";

  const std::string out = testsupport::pdfFromObjects(objects);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

// Red lands in the top byte and alpha in the lowest, so opaque red reads 0xFF0000FF. The
// coordinates are not checked and must lie inside the pixmap.
std::uint32_t pixelAt(const gfx::Pixmap& pixmap, int x, int y) {
  const std::uint8_t* p = pixmap.samples() + static_cast<size_t>(y) * pixmap.stride() + x * 4;
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint8_t alphaAt(const gfx::Pixmap& pixmap, int x, int y) {
  return pixmap.samples()[static_cast<size_t>(y) * pixmap.stride() + x * 4 + 3];
}

void saveShot(const gfx::Pixmap& pixmap, const std::string& name) {
  const QString dir = QStringLiteral(RAV_SHOTS_DIR);
  QDir().mkpath(dir);
  pixmap.image().save(dir + "/" + QString::fromStdString(name));
}

}  // namespace gfxtest
