/*
 * Writes small PDF files from object texts kept in one growing list, where an object's number is
 * its place in the list counted from 1. The add functions append what a dictionary refers to
 * before the dictionary itself, and return the number that ref turns into a reference.
 * onePageDocument finishes a file by adding the page tree and catalog and rendering the list, so
 * it is called last: objects added later are not in the bytes it returned.
 */
#include "FixturePdf.h"

#include <stdexcept>

#include "platform/pdf/Document.h"
#include "support/PdfFromObjects.h"

namespace formstest {

int FixturePdf::add(const std::string& object) {
  objects_.push_back(core::bytesOf(object));
  return int(objects_.size());
}

int FixturePdf::addStream(const std::string& entries, core::ByteView data) {
  // /Length counts the data alone; the line break before "endstream" is not part of it. Five bytes
  // of data give /Length 5.
  core::Bytes object = core::bytesOf("<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n");
  object.insert(object.end(), data.begin(), data.end());
  const core::Bytes end = core::bytesOf("\nendstream");
  object.insert(object.end(), end.begin(), end.end());
  objects_.push_back(std::move(object));
  return int(objects_.size());
}

// The placeholder is a valid null object, so the numbering holds even if set() is not called for
// it.
int FixturePdf::reserve() { return add("null"); }

// Numbers start at 1 and the list at 0. A number not yet handed out, or 0, makes at() throw.
void FixturePdf::set(int number, const std::string& object) { objects_.at(std::size_t(number - 1)) = core::bytesOf(object); }

core::Bytes FixturePdf::bytes(int catalog) const {
  std::vector<std::string> bodies;
  // Built from iterators and not from a C string, so zero bytes in font data do not cut an object
  // short.
  for (const core::Bytes& object : objects_) bodies.emplace_back(object.begin(), object.end());
  return core::bytesOf(testsupport::pdfFromObjects(bodies, "", catalog));
}

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

int addTrueTypeFont(FixturePdf& pdf, const FontFiles& font) {
  std::string descriptor = "<< /Type /FontDescriptor /Flags 32 /FontBBox [0 0 600 700] /ItalicAngle 0 /Ascent 800"
                           " /Descent -200 /CapHeight 700 /StemV 80";
  if (!font.descriptorName.empty()) descriptor += " /FontName /" + font.descriptorName;
  // The keys appear in the descriptor in the order of the list, which lets a test choose that
  // order.
  for (const auto& [key, bytes] : font.files) {
    descriptor += " /" + key + " " + ref(pdf.addStream("/Length1 " + std::to_string(bytes.size()), bytes));
  }
  const int descriptorNumber = pdf.add(descriptor + " >>");
  std::string dictionary = "<< /Type /Font /Subtype /TrueType";
  if (!font.baseFont.empty()) dictionary += " /BaseFont /" + font.baseFont;
  return pdf.add(dictionary + " /FirstChar 32 /LastChar 32 /Widths [600] /FontDescriptor " + ref(descriptorNumber) + " >>");
}

core::Bytes onePageDocument(FixturePdf& pdf, const std::string& acroFormFonts, const std::string& pageEntries,
                            const std::string& catalogEntries, const std::string& pagesEntries) {
  // Catalog and page tree get their numbers first, because the page names its parent and the
  // parent lists the page.
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int page = pdf.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] " + pageEntries + " >>");
  pdf.set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 " + pagesEntries + " >>");
  pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /AcroForm << /Fields [] /DR << /Font << " +
                       acroFormFonts + " >> >> >> " + catalogEntries + " >>");
  return pdf.bytes(catalog);
}

int addAppearanceStream(FixturePdf& pdf, int font) {
  const std::string content = "BT /F1 10 Tf 1 1 Td (x) Tj ET";
  // The name /F1 has to match the one the content stream selects with Tf.
  return pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F1 " + ref(font) + " >> >>",
                       core::bytesOf(content));
}

std::shared_ptr<pdf::Document> openDocument(const core::Bytes& bytes) { return pdf::Document::open(bytes); }

}  // namespace formstest
