/*
 * Builds the PDF files the tests open and runs external tools on the results. The builders start
 * from object text or from a new document and return bytes or a reopened document. The checks
 * write the bytes to a temporary directory, run qpdf or pdftotext on that file and turn exit code
 * and output into a plain result.
 */
#include "Fixtures.h"

#include <algorithm>

#include "support/PdfFromObjects.h"

namespace pdftest {

core::Bytes buildPdf(const std::vector<std::string>& objects, const std::string& trailerExtras) {
  return core::bytesOf(testsupport::pdfFromObjects(objects, trailerExtras));
}

core::Bytes buildPackedPdf(const std::vector<std::string>& objects, const std::string& trailerExtras) {
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("plain.pdf"), buildPdf(objects, trailerExtras));
  const auto packed =
      testsupport::run({"qpdf", "--object-streams=generate", dir.file("plain.pdf"), dir.file("packed.pdf")});
  // ASSERT macros need a function returning void, so the failure is recorded here and empty bytes
  // are returned below. Exit code 3, qpdf's warnings, counts as failure too.
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  return packed.exitCode == 0 ? testsupport::readBytes(dir.file("packed.pdf")) : core::Bytes{};
}

std::shared_ptr<pdf::Document> documentWithPageSizes(const std::vector<std::pair<int, int>>& sizes) {
  auto made = pdf::Document::createEmpty();
  // Inserting at the current page count appends, so the pages keep the order of the sizes.
  for (const auto& [width, height] : sizes)
    made->insertBlankPage(made->pageCount(), gfx::Rect::fromEdges(0, 0, float(width), float(height)));
  return pdf::Document::open(made->write());
}

core::Bytes annotatedFormPdf() {
  const std::string content = "BT /F1 12 Tf 20 20 Td (first) Tj ET";
  const std::string content2 = "BT /F1 12 Tf 20 20 Td (second) Tj ET";
  // References rely on position: the first string is object 1, so inserting one shifts the number
  // of each object after it. Object 8 is the "Name" field, with widgets 9 on the first page and 10
  // on the second; object 11 is field and widget in one. Square 7 and popup 13 point at each
  // other. Both pages inherit the font resources from object 2.
  return buildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R 11 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 5 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 12 0 R "
      "/Annots [6 0 R 7 0 R 9 0 R 11 0 R 13 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 600] /Contents 14 0 R /Annots [10 0 R 15 0 R] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Text /Rect [10 300 30 320] /Contents (a note) /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /P 3 0 R /Popup 13 0 R >>",
      "<< /FT /Tx /T (Name) /V (Ada) /Kids [9 0 R 10 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Rect [20 200 200 220] /Parent 8 0 R /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /Rect [20 500 200 520] /Parent 8 0 R /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /V /Off /AS /Off /Rect [20 100 40 120] /P 3 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Annot /Subtype /Popup /Rect [150 150 250 250] /Parent 7 0 R /P 3 0 R >>",
      "<< /Length " + std::to_string(content2.size()) + " >>\nstream\n" + content2 + "\nendstream",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [3 0 R /Fit] /P 4 0 R >>",
  });
}

std::pair<float, float> sizeOf(const gfx::Rect& box) { return {float(box.width), float(box.height)}; }

namespace {
std::string toFile(const testsupport::TempDir& dir, const core::Bytes& bytes) {
  const std::string path = dir.file("file.pdf");
  testsupport::writeBytes(path, bytes);
  return path;
}
}  // namespace

Check qpdfCheck(const core::Bytes& bytes, const std::string& password) {
  // Lives until the function returns, so the directory outlasts the tool's run.
  testsupport::TempDir dir;
  std::vector<std::string> argv{"qpdf", "--check"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(toFile(dir, bytes));
  const auto result = testsupport::run(argv);
  // qpdf exits 0 when clean, 3 with warnings, 2 on errors; a check with warnings is not a pass.
  return {result.exitCode == 0, result.out + result.err};
}

// Failure gives an empty string and drops the tool's error output, so a caller cannot tell the
// reason from the result.
std::string popplerText(const core::Bytes& bytes, const std::string& password) {
  testsupport::TempDir dir;
  std::vector<std::string> argv{"pdftotext"};
  if (!password.empty()) {
    argv.push_back("-upw");
    argv.push_back(password);
  }
  argv.push_back(toFile(dir, bytes));
  // A dash as output name sends the text to standard output, where it is captured.
  argv.push_back("-");
  const auto result = testsupport::run(argv);
  return result.exitCode == 0 ? result.out : std::string();
}

bool startsWith(const core::Bytes& bytes, core::ByteView prefix) {
  // The size test must come first: std::equal would read past the end of bytes shorter than the
  // prefix. An empty prefix matches everything.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace pdftest
