/*
 * Builds small PDFs as text, one string per object body, and has pdfFromObjects join them into a
 * file. The position in the list decides the object number: the body at index i is object i + 1,
 * and the references inside the bodies are written to match. Adding or reordering a body therefore
 * means renumbering the references. Where a body depends on ones made later, an empty string holds
 * its place and is filled in at the end.
 */
#include "document/PrintFixtures.h"

#include "platform/text/FontService.h"
#include "support/PdfFromObjects.h"

namespace document::testing {

namespace {

core::Bytes bytesOf(const std::string& text) { return core::Bytes(text.begin(), text.end()); }

}  // namespace

// /Length counts the data alone; the line breaks after "stream" and before "endstream" are outside
// it. Data of 10 bytes gives /Length 10.
std::string stream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

core::Bytes formPage(const std::string& value, const std::string& shown, const std::vector<std::string>& extraAnnotations,
                     const std::vector<std::string>& otherObjects) {
  std::string annots = "4 0 R";
  // Seven bodies are fixed below, so the extra annotations start at object 8. Two of them make the
  // list "4 0 R 8 0 R 9 0 R".
  for (std::size_t i = 0; i < extraAnnotations.size(); ++i) annots += " " + std::to_string(8 + i) + " 0 R";
  // `value` and `shown` go into PDF literal strings as they are, so parentheses in them must
  // balance and a backslash acts as an escape.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DR << /Font << /Helv 5 0 R >> >> "
      "/DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R /Resources << /Font << /F1 5 0 R >> >> "
      "/Annots [" + annots + "] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (" + value +
          ") /Rect [50 50 150 70] /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      stream("", "BT /F1 12 Tf 20 250 Td (Page text) Tj ET"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /Helv 5 0 R >> >>",
             "/Tx BMC BT /Helv 12 Tf 2 5 Td (" + shown + ") Tj ET EMC"),
  };
  // The annotations must come straight after the fixed bodies, since /Annots already refers to
  // them from 8 on. With one annotation the first other object is number 9.
  for (const std::string& annotation : extraAnnotations) bodies.push_back(annotation);
  for (const std::string& object : otherObjects) bodies.push_back(object);
  return bytesOf(testsupport::pdfFromObjects(bodies));
}

// The page index is passed on unchecked, so a test can ask for a page that does not exist.
forms::NameDrawOp nameOp(int pageIndex, const std::string& text, const gfx::Rect& bounds) {
  return forms::NameDrawOp{.pageIndex = pageIndex,
                           .text = QString::fromStdString(text),
                           .bounds = bounds,
                           .font = *text::FontService::fontNamed("Helvetica", 12),
                           .leadingInset = 2,
                           .chrome = {}};
}

core::Bytes rotatedPages(const std::vector<int>& rotations) {
  std::string kids;
  // Object 2, the page tree, stays empty here because its /Kids are known after the loop.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (std::size_t i = 0; i < rotations.size(); ++i) {
    // Each page takes two objects, itself and then its content: 4 and 5 for the first page, 6 and
    // 7 for the second. The number has to be taken before the page is added.
    const int page = int(bodies.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /CropBox [20 30 380 570] /Rotate " +
                     std::to_string(rotations[i]) + " /Contents " + std::to_string(page + 1) +
                     " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    bodies.push_back(stream("", "BT /F1 14 Tf 40 60 Td (Page " + std::to_string(i + 1) + ") Tj ET 0 0 1 RG 4 w 30 40 100 50 re S"));
  }
  // Index 1 is object 2, the parent each page already names.
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(rotations.size()) + " >>";
  return bytesOf(testsupport::pdfFromObjects(bodies));
}

core::Bytes typeThreePage() {
  // Glyphs for the letters of "type three" and the space; each letter a filled box of its own width.
  const std::string letters = "typerh";
  std::string charProcs, differences = "32 /space", widths;
  // The empty fifth body keeps object 5 for the font, which needs the glyph object numbers and
  // widths gathered below. The sixth is the space glyph, an advance of 500 with nothing painted.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> >> >>",
      stream("", "BT /T3 24 Tf 30 100 Td (type three) Tj ET"),
      "",
      stream("", "500 0 d0"),
  };
  charProcs = "/space 6 0 R";
  // Six bodies exist by now, so the letters become objects 7 to 12 in the order of `letters`. A
  // letter listed twice would repeat its key in /CharProcs.
  for (char c : letters) {
    const int object = int(bodies.size()) + 1;
    // The d1 operator states the advance of 600 and the bounding box; the filled box runs from x
    // 50 to 550. With the font matrix of 0.001 and size 24, a letter advances 14.4 points.
    bodies.push_back(stream("", "600 0 0 0 600 700 d1 50 0 500 700 re f"));
    charProcs += " /" + std::string(1, c) + " " + std::to_string(object) + " 0 R";
  }
  // Codes 32 to 121: the space, the letters at their ASCII codes, nothing in between.
  for (int code = 32; code <= 121; ++code) {
    // /Widths needs one entry for each code from /FirstChar to /LastChar, 90 here, so unused codes
    // get 0. The range ends at 121 because "y" is the highest letter used.
    const bool letter = letters.find(char(code)) != std::string::npos;
    widths += code == 32 ? "500 " : letter ? "600 " : "0 ";
    // Each letter is written with its own code, giving "32 /space 101 /e 104 /h" and so on, so the
    // gaps between codes need no names.
    if (letter) differences += " " + std::to_string(code) + " /" + std::string(1, char(code));
  }
  bodies[4] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
              "/CharProcs << " + charProcs + " >> /Encoding << /Type /Encoding /Differences [" + differences +
              "] >> /FirstChar 32 /LastChar 121 /Widths [" + widths + "] /Resources << >> >>";
  return bytesOf(testsupport::pdfFromObjects(bodies));
}

// The returned path is good as long as this folder object lives, since the directory goes with it.
std::string OutputFolder::save(const std::string& name, const core::Bytes& bytes) const {
  const std::string path = dir_.file(name);
  testsupport::writeBytes(path, bytes);
  return path;
}

}  // namespace document::testing
