#include "platform/mupdf/LoadedPages.h"

// The list of open pages and their numbers are private to MuPDF; check the layout on any upgrade.
static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "renumberLoadedPages writes MuPDF 1.21 internals: check fz_document::open and fz_page::number");

namespace mupdf {

void renumberLoadedPages(pdf_document* doc, const std::function<int(pdf_page* page, int currentIndex)>& indexOf) {
  for (fz_page* open = doc->super.open; open; open = open->next)
    open->number = indexOf(reinterpret_cast<pdf_page*>(open), open->number);
}

}  // namespace mupdf
