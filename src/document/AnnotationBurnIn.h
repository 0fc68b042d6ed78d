#pragma once
// Draws the annotations a reader would show into the page content, so that other readers show them without
// annotation support: the new file has no annotations and no form left. Main thread (live document).

#include "platform/core/Bytes.h"

namespace pdf {
class Document;
}

namespace document {

// Every page keeps its contents, boxes and /Rotate; annotations that are not hidden and have a normal
// appearance are drawn over the contents in page order; the document information is kept.
core::Bytes burnInAnnotations(pdf::Document& document);

}  // namespace document
