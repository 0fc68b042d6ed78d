#pragma once
// MuPDF's compact writing puts nothing between an empty name ("/", the on state some office suites give
// their radio buttons) and a number or keyword after it: "/Off 51 0 R/ 52 0 R" comes out as
// "/Off 51 0 R/52 0 R", which every reader takes for the name "52". A document that would write one is
// written spaced instead, where every token stands apart.

extern "C" {
#include <mupdf/pdf.h>
}

namespace mupdf {

// Whether any object the write would emit holds an empty name (as a key or a value): the incremental
// sections' objects for an incremental write, else every object.
bool writesEmptyName(pdf_document* doc, bool incremental);

}  // namespace mupdf
