/*
 * Writes small PDF files as text and opens them as documents for the tests. makePdf builds one
 * string per object, and the order in which they are pushed fixes their numbers, which the
 * references between them already assume. makeDocument passes the resulting bytes to the parser,
 * and letterPages is a shortcut through it for plain numbered pages.
 */
#include "TestDocuments.h"

#include <sstream>

#include "support/PdfFromObjects.h"

namespace uitest {

namespace {

std::string number(double v) {
  std::ostringstream out;
  // PDF numbers need a point as decimal separator, whatever the global locale uses.
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

std::string box(const gfx::Rect& r) {
  return "[" + number(r.minX()) + " " + number(r.minY()) + " " + number(r.maxX()) + " " + number(r.maxY()) + "]";
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Parentheses delimit a PDF string and the backslash escapes, so each is written with a
    // backslash before it: "a(b" becomes "a\(b".
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

core::Bytes makePdf(const std::vector<FixturePage>& pages) {
  // Objects: 1 catalog, 2 page tree, 3 font, then a page and its contents per page.
  std::vector<std::string> objects;
  std::string kids;
  // Page i is object 4 + 2i and its contents 5 + 2i, so the second page is 6 and 7. The loop below
  // must push them in that order.
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const FixturePage& page = pages[i];
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(page.mediaBox);
    if (page.cropBox) dict += " /CropBox " + box(*page.cropBox);
    if (page.rotate) dict += " /Rotate " + std::to_string(page.rotate);
    dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>";
    objects.push_back(dict);
    std::string content;
    for (const TextRun& run : page.runs)
      content += "BT /F1 " + number(run.size) + " Tf " + number(run.x) + " " + number(run.y) + " Td (" +
                 escaped(run.text) + ") Tj ET\n";
    content += page.drawing;
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  return core::bytesOf(testsupport::pdfFromObjects(objects));
}

std::shared_ptr<pdf::Document> makeDocument(const std::vector<FixturePage>& pages) {
  const core::Bytes bytes = makePdf(pages);
  return pdf::Document::open(bytes);
}

std::shared_ptr<pdf::Document> letterPages(int count) {
  std::vector<FixturePage> pages;
  for (int i = 0; i < count; ++i) {
    FixturePage page;
    page.runs.push_back({72, 720, 24, "Page " + std::to_string(i + 1)});
    pages.push_back(page);
  }
  return makeDocument(pages);
}

std::string manyTriangles(int count) {
  std::string out;
  out.reserve(std::size_t(count) * 40);
  for (int i = 0; i < count; ++i) {
    // x stays within 20 to 589 and y within 20 to 769, so with the 5 and 4 added below each
    // triangle fits a 612 by 792 page.
    const int x = 20 + (i * 7) % 570, y = 20 + (i * 13) % 750;
    if (i % 64 == 0) out += number((i / 64) % 10 / 10.0) + " 0.3 0.6 rg\n";
    out += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 5) + " " + std::to_string(y) + " l " +
           std::to_string(x + 2) + " " + std::to_string(y + 4) + " l f\n";
  }
  return out;
}

}  // namespace uitest
