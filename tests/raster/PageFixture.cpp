/*
 * Builds one-page PDFs from a list of object bodies, which pdfFromObjects joins into the bytes the
 * reader opens. A body's place in the list decides its object number, so the font helpers are told
 * which number their first object will get and write their references from it.
 */
#include "raster/PageFixture.h"

#include "platform/pdf/Reader.h"
#include "raster/TrueTypeFixture.h"
#include "support/PdfFromObjects.h"

namespace rastertest {

std::string onePagePdf(const OnePage& page) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 " + page.pagesEntries + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page.pageEntries + " >>",
  };
  objects.insert(objects.end(), page.objects.begin(), page.objects.end());
  return testsupport::pdfFromObjects(objects);
}

std::shared_ptr<pdf::Reader> openOnePage(const OnePage& page) {
  return pdf::Reader::open(core::bytesOf(onePagePdf(page)));
}

std::string streamObject(std::string_view data, const std::string& dictionaryEntries) {
  // /Length counts the data alone; the newline before endstream lies outside it.
  return "<< /Length " + std::to_string(data.size()) + " " + dictionaryEntries + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

std::vector<std::string> trueTypeFontObjects(int first, const core::Bytes& program, const std::string& fontEntries) {
  // With `first` 4 the font is object 4, its descriptor 5 and the program 6. The references hold
  // only if the caller puts the three there, in this order.
  const std::string descriptor = std::to_string(first + 1);
  const std::string file = std::to_string(first + 2);
  return {
      "<< /Type /Font /Subtype /TrueType " + fontEntries + " /FontDescriptor " + descriptor + " 0 R >>",
      "<< /Type /FontDescriptor /FontName /Fixture /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " + file + " 0 R >>",
      streamObject(std::string_view(reinterpret_cast<const char*>(program.data()), program.size())),
  };
}

std::vector<std::string> squareTriangleFontObjects(int first) {
  std::string widths = "250";  // the space
  // Codes 33 to 64 take 32 zeros, so the array has 1 + 32 + 2 = 35 entries, as /FirstChar 32 and
  // /LastChar 66 require.
  for (int code = 33; code < 65; ++code) widths += " 0";
  widths += " 700 500";  // A, B
  return trueTypeFontObjects(first, squareTriangleFont(),
                             "/BaseFont /SquareTriangle /FirstChar 32 /LastChar 66 /Widths [" + widths + "]");
}

}  // namespace rastertest
