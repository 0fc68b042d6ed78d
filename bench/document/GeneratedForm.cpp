/*
 * Builds PDF forms in memory as a list of object bodies, where a body's place in the list fixes
 * its object number. The loop appends four bodies per page and gathers references for the page
 * tree and form, which are written last. The large form is cached by field count.
 */
#include "GeneratedForm.h"

#include <map>
#include <string>
#include <vector>

#include "support/PdfFromObjects.h"

namespace benchdocument {

core::Bytes generatedForm(int pages, std::size_t contentBytes, int fieldPages) {
  std::string line = "BT /F1 9 Tf 72 700 Td (The quick brown fox jumps over the lazy dog 0123456789) Tj ET\n";
  // Whole lines only, so the stream can fall short of `contentBytes`: 250 gives two 85-byte lines,
  // 170 bytes.
  std::string content;
  while (content.size() + line.size() <= contentBytes) content += line;
  // Holds objects 1 to 3 open until the loop has collected their references.
  std::vector<std::string> bodies(3);
  std::string kids, fields;
  for (int p = 0; p < pages; ++p) {
    // Page 0 takes objects 4 to 7, page 1 starts at 8; the pushes below must keep this order.
    const int page = 4 + 4 * p;
    kids += std::to_string(page) + " 0 R ";
    if (p < fieldPages) fields += std::to_string(page + 2) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                     " 0 R /Annots [" + std::to_string(page + 2) + " 0 R] >>");
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    bodies.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(p) +
                     ") /Rect [72 600 300 620] /DA (/Helv 10 Tf 0 g) /V (old) /P " + std::to_string(page) +
                     " 0 R /AP << /N " + std::to_string(page + 3) + " 0 R >> >>");
    const std::string appearance = "/Tx BMC BT /Helv 10 Tf 2 5 Td (old) Tj ET EMC";
    // The box matches the widget's /Rect: 300 - 72 by 620 - 600.
    bodies.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font << /Helv << /Type /Font "
                     "/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /Length " +
                     std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream");
  }
  bodies[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>";
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  bodies[2] = "<< /Fields [" + fields + "] >>";
  return core::bytesOf(testsupport::pdfFromObjects(bodies));
}

const core::Bytes& fiftyMegabyteForm(int fields) {
  static std::map<int, core::Bytes> forms;
  auto found = forms.find(fields);
  // Map entries stay put on later inserts, so references returned earlier remain valid.
  if (found == forms.end()) found = forms.emplace(fields, generatedForm(1000, 50'000, fields)).first;
  return found->second;
}

}  // namespace benchdocument
