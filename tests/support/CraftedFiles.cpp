#include "support/CraftedFiles.h"

#include <string_view>

#include "support/PdfFromObjects.h"

namespace testsupport {
namespace {

constexpr std::string_view kSquare = "0 0 1 rg 100 100 200 200 re f";

std::string stream(std::string_view content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + std::string(content) + "\nendstream";
}

std::string letterPage(int contents) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(contents) + " 0 R >>";
}

// Object 1 the catalogue, 2 the page tree root with these kids and /Count, 3 and 4 two pages sharing
// stream 5, then the extra objects (6 on).
std::string withRoot(const std::string& kids, const std::string& count, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + kids + "] /Count " + count + " >>",
                                      letterPage(5), letterPage(5), stream(kSquare)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return pdfFromObjects(objects);
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The table lists the five objects from a huge number (or claims that many rows), so that a reader that
// sizes its table from the numbers asks for gigabytes.
std::string withSubsection(std::string_view header) {
  const std::string plain = withRoot("3 0 R 4 0 R", "2");
  return replaced(plain, "xref\n0 6\n0000000000 65535 f \n",
                  "xref\n0 1\n0000000000 65535 f \n" + std::string(header) + "\n");
}

}  // namespace

std::vector<CraftedFile> craftedFiles() {
  return {
      {"count-too-high", core::bytesOf(withRoot("3 0 R", "2")), 1},
      {"count-too-low", core::bytesOf(withRoot("3 0 R 4 0 R", "1")), 2},
      {"count-huge", core::bytesOf(withRoot("3 0 R", "2147483647")), 1},
      {"count-negative", core::bytesOf(withRoot("3 0 R 4 0 R", "-2")), 2},
      // The inner node lists the root again: the walk must not go round.
      {"tree-cycle",
       core::bytesOf(withRoot("3 0 R 6 0 R", "3", {"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 4 0 R] /Count 2 >>"})),
       2},
      {"kid-missing", core::bytesOf(withRoot("3 0 R 9 0 R 4 0 R", "3")), 2},
      {"kid-not-a-page",
       core::bytesOf(withRoot("3 0 R 6 0 R 42 (text)", "4", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})),
       1},
      {"huge-mediabox",
       core::bytesOf(pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2147483647 2147483647] /Contents 4 0 R >>",
                                     stream(kSquare)})),
       1},
      {"size-near-2e31", core::bytesOf(replaced(withRoot("3 0 R 4 0 R", "2"), "/Size 6", "/Size 2147483647")), 2},
      {"subsection-start-near-2e31", core::bytesOf(withSubsection("2147483640 5")), 2},
      {"subsection-count-huge", core::bytesOf(withSubsection("1 2147483646")), 2},
      // Below MuPDF's largest object number: taken at its word, the table alone would be 370 MB.
      {"subsection-start-near-limit", core::bytesOf(withSubsection("8388000 5")), 2},
  };
}

}  // namespace testsupport
