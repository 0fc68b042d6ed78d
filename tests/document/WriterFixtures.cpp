#include "document/WriterFixtures.h"

#include <cstdio>

#include "platform/core/Zlib.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace document::testing {

core::Bytes classicFile(const std::vector<std::string>& bodies, const std::string& trailerExtras) {
  return core::bytesOf(testsupport::pdfFromObjects(bodies, trailerExtras));
}

core::Bytes xrefStreamFile(const std::vector<std::string>& bodies, const std::string& trailerExtras) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets{0};
  for (std::size_t k = 0; k < bodies.size(); ++k) {
    offsets.push_back(out.size());
    out += std::to_string(k + 1) + " 0 obj\n" + bodies[k] + "\nendobj\n";
  }
  const std::size_t number = bodies.size() + 1;
  offsets.push_back(out.size());
  std::string rows;
  for (std::size_t k = 0; k <= number; ++k) {
    const std::size_t offset = offsets[k];
    rows += static_cast<char>(k == 0 ? 0 : 1);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((offset >> shift) & 0xFF);
    rows += k == 0 ? std::string("\xFF\xFF", 2) : std::string("\0\0", 2);
  }
  const std::size_t xref = out.size();
  out += std::to_string(number) + " 0 obj\n<< /Type /XRef /W [1 4 2] /Size " + std::to_string(number + 1) +
         " /Root 1 0 R " + trailerExtras + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return core::bytesOf(out);
}

std::string appearanceShowing(const std::string& text) {
  return streamBody("/BBox [0 0 10 10] /Resources << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                    "/Helvetica /Encoding /WinAnsiEncoding >> >> >>",
                    "BT /Helv 10 Tf 2 2 Td (" + text + ") Tj ET");
}

std::string streamBody(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string flateStreamBody(const std::string& entries, const std::string& data) {
  const auto packed = core::deflate(core::bytesOf(data), data.size() + 1024);
  const std::string bytes(packed->begin(), packed->end());
  return streamBody(entries + " /Filter /FlateDecode", bytes);
}

std::optional<core::Bytes> qpdfRewrite(const core::Bytes& input, const std::vector<std::string>& options) {
  if (!testsupport::haveTool("qpdf")) return std::nullopt;
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), input);
  std::vector<std::string> argv{"qpdf"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(dir.file("in.pdf"));
  argv.push_back(dir.file("out.pdf"));
  const auto result = testsupport::run(argv);
  if (result.exitCode != 0 && result.exitCode != 3) return std::nullopt;
  return testsupport::readBytes(dir.file("out.pdf"));
}

std::string textOf(const core::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string updateOf(const core::Bytes& saved, const core::Bytes& original) {
  if (saved.size() < original.size()) return {};
  return std::string(saved.begin() + static_cast<std::ptrdiff_t>(original.size()), saved.end());
}

std::vector<std::string> formBodies(const std::vector<std::string>& fields, const std::vector<std::string>& others) {
  std::string refs;
  for (std::size_t k = 0; k < fields.size(); ++k) refs += std::to_string(5 + k) + " 0 R ";
  std::vector<std::string> bodies{
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>",
      "<< /Fields [" + refs + "] /DA (/Helv 0 Tf 0 g) >>"};
  bodies.insert(bodies.end(), fields.begin(), fields.end());
  bodies.insert(bodies.end(), others.begin(), others.end());
  return bodies;
}

}  // namespace document::testing
