/*
 * Draws a page's annotations and then its name overlays into a given context, with the page's own
 * contents switched off. Annotations the program replays itself are collected first and skipped by
 * a callback during the one drawPage call.
 */
#include "rastercache/AnnotatedPageDrawing.h"

#include <set>

#include "document/AnnotationDrawFilter.h"
#include "document/NameOpsByPage.h"
#include "platform/mupdf/Context.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"
#include "platform/pdf/PageDrawing.h"

namespace rastercache {

void drawAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> overlays, gfx::Context& context) {
  // MuPDF hands the drawing its own annotation handles: those to leave out are matched by object number.
  std::set<int> leftOut;
  // An annotation without a positive object number cannot be matched later, so it is never left
  // out.
  for (const auto& annotation : page.annotations().all())
    if (annotation && annotation->objectNumber() > 0 && document::AnnotationDrawFilter::replaysItself(*annotation))
      leftOut.insert(annotation->objectNumber());
  pdf::PageDrawOptions options;
  options.displayBox = pdf::Box::media;
  options.drawContents = false;
  // The callback borrows leftOut, which must outlive the drawPage call below.
  if (!leftOut.empty())
    options.skipAnnotation = [&leftOut](pdf_annot* annot) {
      return leftOut.contains(pdf_to_num(mupdf::context(), pdf_annot_obj(mupdf::context(), annot)));
    };
  options.drawOverlays = [overlays](gfx::Context& target) { document::drawNameOps(overlays, target); };
  pdf::drawPage(context, page, options);
}

}  // namespace rastercache
