#pragma once
// Form documents written by the tests: pages listing given annotation objects, and an /AcroForm whose
// entries are spliced in as written ("/Fields [4 0 R] /DA (/Helv 10 Tf)").

#include <memory>
#include <string>
#include <vector>

#include "FixturePdf.h"

namespace pdf {
class Annotation;
class Document;
class Widget;
}  // namespace pdf

namespace formstest {

// Each page lists the objects of its entry as /Annots; the pages are Letter size.
core::Bytes formDocument(FixturePdf& pdf, const std::vector<std::vector<int>>& pageAnnotations,
                         const std::string& acroFormEntries);

// The annotations of a page of an open document, in /Annots order.
std::vector<std::shared_ptr<pdf::Annotation>> annotationsOf(pdf::Document& document, int pageIndex);
std::shared_ptr<pdf::Widget> widgetAt(pdf::Document& document, int pageIndex, int annotationIndex);

// "<FEFF...>" for a UTF-8 text: a PDF text string that holds any character.
std::string utf16Hex(const std::string& utf8);

}  // namespace formstest
