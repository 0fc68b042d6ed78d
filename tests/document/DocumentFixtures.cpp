/*
 * Builds the PDF bytes that the document tests open, and provides the Qt application whose event
 * loop they turn. The six-page form is put together from literal PDF objects that refer to each
 * other by fixed numbers, so an object added in the middle means renumbering the references after
 * it. The other builders take existing PDF bytes and return new ones: a payload is encoded as JSON
 * and base64 and stored through withAttributes, while encryption passes through files in a
 * temporary folder. ensureApplication has to run before a test relies on posted events.
 */
#include "DocumentFixtures.h"

#include <QCoreApplication>

#include "forms/FormPayload.h"
#include "forms/FormPayloadJson.h"
#include "platform/core/Base64.h"
#include "platform/pdf/Document.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace documenttest {

void ensureApplication() {
  if (QCoreApplication::instance()) return;
  // QCoreApplication keeps references to argc and argv, so they are static like the application
  // itself and outlive this call.
  static int argc = 1;
  static char name[] = "document_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

void runOneTurn() { QCoreApplication::processEvents(); }

namespace {

// `page` is the page's object number, not its index: 4 is page 0. The field is 200 wide and 20
// high, so x 72 and y 700 give a rectangle from (72, 700) to (272, 720). `extras` is spliced in as
// raw PDF syntax.
std::string textField(const std::string& name, int page, double x, double y, const std::string& extras = "") {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /F 4 /P " + std::to_string(page) +
         " 0 R /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 200) + " " +
         std::to_string(y + 20) + "] /DA (/Helv 10 Tf 0 g) " + extras + " >>";
}

}  // namespace

core::Bytes sixPageForm(const std::string& catalogExtras, const std::string& acroFormExtras) {
  // Objects: 1 catalog, 2 pages, 3 font, 4-9 pages, 10-18 widgets, 19-20 check box appearances, 21 the
  // appearance of "City", 22 the radio group "Size" and 23-24 its two buttons.
  std::vector<std::string> objects(24);
  // Entry n of the vector is object n + 1. /Fields names the radio group 22 but not its buttons 23
  // and 24, which are reached through the group's /Kids.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R "
               "16 0 R 17 0 R 18 0 R 22 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> " +
               acroFormExtras + " >> " + catalogExtras + " >>";
  objects[1] = "<< /Type /Pages /Count 6 /Kids [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  // Each entry lists one page's widgets in order. On page 1 the check box comes first, so the
  // radio buttons are annotations 1 and 2.
  const std::vector<std::string> annots = {"[10 0 R 11 0 R]", "[12 0 R 23 0 R 24 0 R]", "[13 0 R]", "[]", "[14 0 R]",
                                           "[15 0 R 16 0 R 17 0 R 18 0 R]"};
  for (int page = 0; page < 6; ++page)
    objects[3 + page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots[page] + " >>";
  objects[9] = textField("Name", 4, 72, 700);
  objects[10] = textField("Student 1", 4, 72, 650);
  objects[11] = "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /F 4 /P 5 0 R /Rect [72 700 90 718] /V /Off "
                "/AS /Off /AP << /N << /Yes 19 0 R /Off 20 0 R >> >> >>";
  objects[12] = textField("City", 6, 72, 700, "/V (Paris) /AP << /N 21 0 R >>");
  objects[13] = "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature) /F 4 /P 8 0 R /Rect [72 100 272 140] >>";
  objects[14] = textField("Notes", 9, 72, 700);
  // The boxes are 18 wide and start 20 apart: x runs from 72 to 90, 92 to 110 and 112 to 130.
  for (int box = 1; box <= 3; ++box)
    objects[14 + box] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (S1L" + std::to_string(box) +
                        ") /F 4 /P 9 0 R /Rect [" + std::to_string(52 + 20 * box) + " 600 " +
                        std::to_string(70 + 20 * box) + " 620] /DA (/Helv 10 Tf 0 g) >>";
  // /Length has to match the stream's bytes, here 23, so a change to the drawing needs a new
  // count.
  objects[18] = "<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length 23 >>\nstream\n0 0 1 rg 2 2 14 14 re f\nendstream";
  objects[19] = "<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length 0 >>\nstream\n\nendstream";
  const std::string city = "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (Paris) Tj ET EMC";
  objects[20] = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 3 0 R >> >> "
                "/Length " + std::to_string(city.size()) + " >>\nstream\n" + city + "\nendstream";
  // 49152 is 32768 + 16384, the PDF flags for a radio group and for one that cannot be switched
  // off by clicking its chosen button.
  objects[21] = "<< /FT /Btn /Ff 49152 /T (Size) /V /Off /Kids [23 0 R 24 0 R] >>";
  for (int button = 0; button < 2; ++button) {
    // Each button has its own on state, S or L, so the group's value tells which one is chosen.
    const std::string on = button == 0 ? "S" : "L";
    objects[22 + button] = "<< /Type /Annot /Subtype /Widget /Parent 22 0 R /F 4 /P 5 0 R /Rect [" +
                           std::to_string(72 + 40 * button) + " 600 " + std::to_string(90 + 40 * button) +
                           " 618] /AS /Off /AP << /N << /" + on + " 19 0 R /Off 20 0 R >> >> >>";
  }
  return core::bytesOf(testsupport::pdfFromObjects(objects));
}

core::Bytes withAttributes(core::ByteView pdf, const std::map<std::string, std::string>& attributes) {
  auto document = pdf::Document::open(pdf);
  document->setAttributes(attributes);
  return document->write();
}

core::Bytes withStoredPayload(core::ByteView pdf, const forms::FieldValues& values) {
  forms::PDFWriting::FendryPackage::FormPayload payload;
  payload.values = values;
  payload.fontName = "Helvetica";
  const auto json = forms::PDFWriting::FendryPackage::encodeFormPayload(payload);
  return withAttributes(pdf, {{"RAVAvidirFormB64", core::base64Encode(*json)}});
}

core::Bytes encryptedWithQpdf(core::ByteView pdf, const std::string& userPassword, const std::string& ownerPassword) {
  if (!testsupport::haveTool("qpdf")) return {};
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), core::Bytes(pdf.begin(), pdf.end()));
  const auto result = testsupport::run({"qpdf", "--encrypt", userPassword, ownerPassword, "256", "--",
                                        dir.file("in.pdf"), dir.file("out.pdf")});
  // qpdf exits with 3 when it wrote the output but had warnings, so that counts as success.
  if (result.exitCode != 0 && result.exitCode != 3) return {};
  return testsupport::readBytes(dir.file("out.pdf"));
}

}  // namespace documenttest
