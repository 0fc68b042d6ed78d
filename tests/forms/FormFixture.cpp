/*
 * Assembles small PDF form documents in memory and fetches their annotations once opened. Page,
 * page tree and catalog objects are written as text around annotation objects that the caller has
 * already numbered.
 */
#include "FormFixture.h"

#include <QString>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace formstest {

core::Bytes formDocument(FixturePdf& pdf, const std::vector<std::vector<int>>& pageAnnotations,
                         const std::string& acroFormEntries) {
  // Both numbers are reserved first because each page names its parent before the page tree, which
  // lists the pages, can be written.
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  std::string kids;
  for (const auto& annotations : pageAnnotations) {
    std::string annots;
    for (int number : annotations) annots += ref(number) + " ";
    kids += ref(pdf.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Annots [" + annots + "] >>")) + " ";
  }
  pdf.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageAnnotations.size()) + " >>");
  pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /AcroForm << " + acroFormEntries + " >> >>");
  return pdf.bytes(catalog);
}

std::vector<std::shared_ptr<pdf::Annotation>> annotationsOf(pdf::Document& document, int pageIndex) {
  return document.page(pageIndex)->annotations().all();
}

// Gives null when the annotation is not a widget, and throws when the index is past the end.
std::shared_ptr<pdf::Widget> widgetAt(pdf::Document& document, int pageIndex, int annotationIndex) {
  return std::dynamic_pointer_cast<pdf::Widget>(annotationsOf(document, pageIndex).at(std::size_t(annotationIndex)));
}

// Walks UTF-16 units, high digit first, so "é" gives <FEFF00E9> and a character beyond U+FFFF
// gives two units of four digits.
std::string utf16Hex(const std::string& utf8) {
  std::string hex = "<FEFF";
  static const char* digits = "0123456789ABCDEF";
  for (const QChar c : QString::fromStdString(utf8)) {
    const char16_t unit = c.unicode();
    for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(digits[(unit >> shift) & 0xF]);
  }
  return hex + ">";
}

}  // namespace formstest
