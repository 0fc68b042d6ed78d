/*
 * Builds PDF files of any page count as object bodies, which pdfFromObjects numbers by position
 * and joins into a file. The 2,000-page file is built on first use, kept for the rest of the
 * process and also written to disk.
 */
#include "support/GeneratedDocuments.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/PdfFromObjects.h"

namespace testsupport {

core::Bytes generatedPageFile(int pageCount) {
  std::vector<std::string> objects;
  std::string kids;
  // Objects 1 to 3 are the catalogue, the tree and the font, so page i is object 4 + 2i and its
  // content 5 + 2i. The pushes below must keep that order.
  for (int i = 0; i < pageCount; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Count " + std::to_string(pageCount) + " /Kids [" + kids + "] >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pageCount; ++i) {
    const std::string text = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  return core::bytesOf(pdfFromObjects(objects));
}

const core::Bytes& twoThousandPageFile() {
  static const core::Bytes bytes = [] {
    core::Bytes made = generatedPageFile(kGeneratedPageCount);
    const auto path = std::filesystem::temp_directory_path() / "ravavidir-2000-pages.pdf";
    // The temporary stream closes at the end of this statement, before the path is printed.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(made.data()), std::streamsize(made.size()));
    std::fprintf(stderr, "generated file: %s\n", path.c_str());
    return made;
  }();
  return bytes;
}

}  // namespace testsupport
