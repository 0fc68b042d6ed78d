/*
 * Rebuilds a document page by page through a PdfBuilder, handing over each page's object with the
 * annotation objects to draw on it.
 */
#include "document/AnnotationBurnIn.h"

#include "platform/gfx/PdfBuilder.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace document {

core::Bytes burnInAnnotations(pdf::Document& document) {
  gfx::PdfBuilder builder;
  for (const auto& [key, value] : document.attributes()) builder.setInfo(key, value);
  for (int index = 0; index < document.pageCount(); ++index) {
    const auto page = document.page(index);
    // A page that cannot be had is left out, so the result may have fewer pages than pageCount().
    if (!page) continue;
    gfx::PdfBuilder::SourcePage source{document.pdfDocument(), page->object(), {}};
    for (const auto& annotation : page->annotations().all())
      if (annotation->shouldDisplay() && annotation->type() != "Popup") source.annotations.push_back(annotation->object());
    builder.beginPage(source);
    builder.endPage();
  }
  return builder.finish();
}

}  // namespace document
