/*
 * Joins object bodies into a PDF in one pass, noting where each object starts so that the table
 * and startxref can give byte offsets.
 */
#include "support/PdfFromObjects.h"

#include <cstdio>

namespace testsupport {

std::string pdfFromObjects(const std::vector<std::string>& objectBodies, const std::string& trailerExtras,
                           int catalog) {
  // The comment of high bytes marks the file as binary, as writers do.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objectBodies.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objectBodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objectBodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    // A table row is exactly 20 bytes, its two-character line end included, plus the terminating
    // null.
    char row[21];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
    out += row;
  }
  out += "trailer\n<< /Size " + std::to_string(objectBodies.size() + 1) + " /Root " + std::to_string(catalog) + " 0 R";
  if (!trailerExtras.empty()) out += " " + trailerExtras;
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace testsupport
