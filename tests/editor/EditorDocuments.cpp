/*
 * Builds a three-page PDF in memory from numbered object bodies, then opens it directly or after
 * qpdf has rewritten it with permissions. Both ways start from the same bytes, and text and boxes
 * are placed with the header's constants, so a test can compute where a line lies.
 */
#include "EditorDocuments.h"

#include <cstdio>

#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace editortest {
namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The text goes into a PDF string literal unescaped, so it must hold no backslash or unbalanced
// parenthesis.
std::string textLine(double size, double x, double y, const std::string& text) {
  return "BT /F1 " + number(size) + " Tf " + number(x) + " " + number(y) + " Td (" + text + ") Tj ET\n";
}

}  // namespace

core::Bytes threePageBytes() {
  // 1 catalog, 2 page tree, 3 font, then page and contents per page.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  // Each round appends the page and then its contents, so page index 2 becomes objects 8 and 9.
  // The /Kids list and the 5 + 2 * page reference both depend on that order.
  for (int page = 0; page < 3; ++page) {
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]";
    if (page == 1) {
      const gfx::Rect& c = kTurnedCropBox;
      dict += " /CropBox [" + number(c.minX()) + " " + number(c.minY()) + " " + number(c.maxX()) + " " +
              number(c.maxY()) + "] /Rotate 90";
    }
    dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * page) + " 0 R >>";
    std::string content;
    for (int line = 0; line < kLinesPerPage; ++line)
      content += textLine(kFontSize, kLineX, lineBaseline(line),
                          "Line " + std::to_string(line + 1) + " of page " + std::to_string(page + 1));
    // The speck's baseline starts at (72, 99), inside the area and far below the lowest line at
    // 620.
    if (page == 2) content += textLine(0.4, kSpeckArea.x + 2, kSpeckArea.y + 4, "i");
    objects.push_back(dict);
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  return core::bytesOf(testsupport::pdfFromObjects(objects));
}

std::shared_ptr<pdf::Document> threePages() { return pdf::Document::open(threePageBytes()); }

std::shared_ptr<pdf::Document> threePagesRestricted(bool commenting, bool copying) {
  if (!testsupport::haveTool("qpdf")) return nullptr;
  testsupport::TempDir dir;
  const core::Bytes plain = threePageBytes();
  testsupport::writeBytes(dir.file("plain.pdf"), plain);
  const auto result = testsupport::run({"qpdf", "--encrypt", "", "owner-secret", "256",
                                        std::string("--annotate=") + (commenting ? "y" : "n"),
                                        std::string("--extract=") + (copying ? "y" : "n"), "--",
                                        dir.file("plain.pdf"), dir.file("restricted.pdf")});
  // Any nonzero exit gives null, just as a missing qpdf does, so callers check the result before
  // using it.
  if (result.exitCode != 0) return nullptr;
  const auto bytes = testsupport::readBytes(dir.file("restricted.pdf"));
  return pdf::Document::open(bytes);
}

}  // namespace editortest
