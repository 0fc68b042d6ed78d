/*
 * Copies a document page by page into a fresh PDF. The information entries go in first. Each page
 * is then begun from its source with the annotations that print, painted over and ended. A page's
 * name operations are used twice: to decide which annotations and overlays are drawn, then to
 * paint on top of them.
 */
#include "document/PrintableCopy.h"

#include <memory>
#include <vector>

#include "document/AnnotationDrawFilter.h"
#include "document/NameOpsByPage.h"
#include "document/PDFWritingInfo.h"
#include "document/RAVAvidirError.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace document::PDFWriting {

gfx::Context& beginPrintablePage(gfx::PdfBuilder& builder, pdf::Page& page, std::span<const forms::NameDrawOp> pageOps) {
  gfx::PdfBuilder::SourcePage source;
  source.document = page.document()->pdfDocument();
  source.page = page.object();
  for (const auto& annotation : page.annotations().all()) {
    // A hidden annotation is neither shown nor printed, whatever its print flag says.
    if (annotation->shouldDisplay() && AnnotationDrawFilter::drawsInPrint(*annotation, pageOps))
      source.annotations.push_back(annotation->object());
  }
  gfx::Context& context = builder.beginPage(source);
  const gfx::Rect mediaBox = page.bounds(pdf::Box::media);
  // Painted after beginPage, so overlays lie above the page's contents, and before the caller's
  // name operations, which therefore cover them.
  for (const auto& overlay : page.annotations().overlays())
    if (AnnotationDrawFilter::drawsInPrint(*overlay, pageOps)) context.drawDisplayList(overlay->record(mediaBox));
  return context;
}

core::Bytes renderWithNameOps(pdf::Document& document, std::span<const forms::NameDrawOp> ops) {
  // Tested up front because the loop silently skips a page it cannot get; a one-page document
  // whose page is missing would otherwise reach finish() with no page added.
  if (document.pageCount() <= 0 || !document.page(0)) throw UserError(RAVAvidirError::unwritable);
  gfx::PdfBuilder builder;
  for (const auto& [key, value] : documentInformation(printableSource(document))) builder.setInfo(key, value);
  const NameOpsByPage grouped = groupByPage(ops);
  const int pageCount = document.pageCount();
  for (int index = 0; index < pageCount; ++index) {
    const std::shared_ptr<pdf::Page> page = document.page(index);
    if (!page) continue;
    const auto pageOps = opsOfPage(grouped, index);
    gfx::Context& context = beginPrintablePage(builder, *page, pageOps);
    drawNameOps(pageOps, context);
    builder.endPage();
  }
  return builder.finish();
}

}  // namespace document::PDFWriting
