/*
 * Assembles a PDF in one growing string, so the length of that string is the offset of whatever is
 * appended next. Writing an object leaves its offset in a pending map; a section call turns the
 * pending entries into cross-reference rows and empties the map. Members of object streams wait in
 * a second map, which a classic section leaves untouched and a stream section writes out. Callers
 * write objects first, then a section, then startxref with the offset that section returned, and
 * repeat this for incremental updates.
 */
#include "objects/PdfFixtureBuilder.h"

#include "platform/core/Zlib.h"

namespace objects::testing {
namespace {

// Fills from the last byte back, so 258 in width 2 becomes 01 02. Bits above the width are
// dropped, and width 0 gives an empty string, which leaves that field out of a row.
std::string bigEndian(std::int64_t value, int width) {
  std::string bytes(static_cast<std::size_t>(width), '\0');
  for (int k = width - 1; k >= 0; --k) {
    bytes[static_cast<std::size_t>(k)] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return bytes;
}

// `value` may have at most `width` digits, because the subtraction is unsigned. 17 in width 10
// gives 0000000017.
std::string padded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

}  // namespace

PdfFixtureBuilder::PdfFixtureBuilder() : text_("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") {}

void PdfFixtureBuilder::raw(const std::string& text) {
  text_ += text;
}

std::int64_t PdfFixtureBuilder::object(std::int64_t number, const std::string& body, std::int64_t generation) {
  const std::int64_t offset = size();
  text_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
  // A number written again before the next section replaces the earlier entry, so the table points
  // at the later copy.
  pending_[number] = {offset, generation};
  return offset;
}

std::int64_t PdfFixtureBuilder::streamObject(std::int64_t number, const std::string& dictionaryEntries,
                                             const std::string& data) {
  return object(number, "<< " + dictionaryEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                            data + "\nendstream");
}

std::int64_t PdfFixtureBuilder::classicSection(const std::string& trailerEntries) {
  const std::int64_t offset = size();
  text_ += "xref\n";
  if (pending_.empty()) text_ += "0 1\n0000000000 65535 f\r\n";
  for (const auto& [number, place] : pending_) {
    // One subsection per object, so the numbers need not be consecutive. The row is 20 bytes: 10
    // digits, space, 5 digits, space, n, CR LF.
    text_ += std::to_string(number) + " 1\n" + padded(place.first, 10) + " " + padded(place.second, 5) + " n\r\n";
  }
  text_ += "trailer\n<< " + trailerEntries + " >>\n";
  pending_.clear();
  return offset;
}

void PdfFixtureBuilder::uncompressedEntry(std::int64_t number, std::int64_t offset) {
  pending_[number] = {offset, 0};
}

void PdfFixtureBuilder::compressedEntry(std::int64_t number, std::int64_t objectStream, std::int64_t index) {
  pendingCompressed_[number] = {objectStream, index};
}

std::int64_t PdfFixtureBuilder::streamSection(std::int64_t number, const std::string& trailerEntries,
                                              std::vector<int> widths, bool compress) {
  const std::int64_t offset = size();
  // The section's own entry has to be pending before the rows are built, so that the stream lists
  // itself.
  pending_[number] = {offset, 0};
  std::map<std::int64_t, std::string> rows;
  for (const auto& [n, place] : pending_)
    rows[n] = bigEndian(1, widths[0]) + bigEndian(place.first, widths[1]) + bigEndian(place.second, widths[2]);
  // Runs second, so a compressed entry replaces an uncompressed one with the same number.
  for (const auto& [n, member] : pendingCompressed_)
    rows[n] = bigEndian(2, widths[0]) + bigEndian(member.first, widths[1]) + bigEndian(member.second, widths[2]);
  std::string index;
  std::string data;
  for (const auto& [n, row] : rows) {
    index += std::to_string(n) + " 1 ";
    data += row;
  }
  std::string dictionary = "/Type /XRef /W [" + std::to_string(widths[0]) + " " + std::to_string(widths[1]) + " " +
                           std::to_string(widths[2]) + "] /Index [" + index + "] " + trailerEntries;
  // Packing comes before the object is written out because /Length must count the packed bytes.
  if (compress) {
    const auto packed = core::deflate(core::bytesOf(data), 1 << 26);
    data.assign(packed->begin(), packed->end());
    dictionary += " /Filter /FlateDecode";
  }
  pending_.erase(number);
  text_ += std::to_string(number) + " 0 obj\n<< " + dictionary + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream\nendobj\n";
  pending_.clear();
  pendingCompressed_.clear();
  return offset;
}

void PdfFixtureBuilder::objectStream(std::int64_t number, const std::vector<std::pair<std::int64_t, std::string>>& members,
                                     std::optional<std::string> headerNumbers) {
  std::string header;
  std::string body;
  for (std::size_t k = 0; k < members.size(); ++k) {
    // The size of `body` before the append is the member's offset from /First. Values `<< >>` and
    // `42` for 11 and 12 give the header `11 0 12 6 `, so /First is 10.
    header += std::to_string(members[k].first) + " " + std::to_string(body.size()) + " ";
    body += members[k].second + "\n";
    compressedEntry(members[k].first, number, static_cast<std::int64_t>(k));
  }
  // /First follows the replaced header, while /N and the queued entries still follow `members`.
  if (headerNumbers) header = *headerNumbers + " ";
  streamObject(number, "/Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(header.size()),
               header + body);
}

void PdfFixtureBuilder::startxref(std::int64_t offset) {
  text_ += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
}

core::Bytes formPdf() {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>");
  pdf.streamObject(4, "", kFormPageContent);
  pdf.object(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (value) /DA (/Helv 12 Tf 0 g) "
                "/Rect [72 600 300 620] /P 3 0 R >>");
  const auto xref = pdf.classicSection("/Size 6 /Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]");
  pdf.startxref(xref);
  return pdf.bytes();
}

core::Bytes minimalPdf(int pageCount) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int k = 0; k < pageCount; ++k) kids += std::to_string(3 + k) + " 0 R ";
  pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  for (int k = 0; k < pageCount; ++k) pdf.object(3 + k, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // Two pages take the numbers 3 and 4, so /Size is 5, one past the highest.
  const auto xref = pdf.classicSection("/Size " + std::to_string(3 + pageCount) + " /Root 1 0 R");
  pdf.startxref(xref);
  return pdf.bytes();
}

}  // namespace objects::testing
