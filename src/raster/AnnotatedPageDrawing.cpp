#include "raster/AnnotatedPageDrawing.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include <QString>

#include "forms/FontDocumentScope.h"
#include "forms/NamePainting.h"
#include "forms/OwnOverlays.h"
#include "forms/ReplayDrawing.h"
#include "platform/gfx/Context.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "raster/AnnotationSorting.h"

namespace raster::PageRasterizer {

namespace {

bool contains(std::span<const std::shared_ptr<pdf::Annotation>> list, const std::shared_ptr<pdf::Annotation>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

void drawAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops, pdf::Box displayBox,
                       gfx::Context& context, std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                       std::span<const gfx::Rect> omittedRects, bool drawPage) {
  const pdf::Document* document = page.document();
  forms::DocumentFont::FontDocumentScope scope(document ? std::optional(document->stableID()) : std::nullopt);

  const std::vector<ReplayedAnnotation> replayed = replayedAnnotations(page);
  const std::vector<gfx::Rect> onReplays = replayBounds(replayed);
  const AnnotationList hide = visibleOverlayAnnotations(page, replayed, ops);

  // MuPDF hands the page drawing its own annotation handles: those to draw are known by their dictionaries.
  std::unordered_set<pdf_obj*> drawn;
  for (const auto& annotation : page.annotations().all()) {
    if (!annotation->shouldDisplay() || contains(hide, annotation) || contains(hidden, annotation)) continue;
    if (matchesAny(annotation->bounds(), omittedRects)) continue;
    drawn.insert(annotation->object());
  }
  pdf::PageDrawOptions options;
  options.displayBox = displayBox;
  options.drawContents = drawPage;
  options.skipAnnotation = [&drawn](pdf_annot* annot) {
    pdf_obj* dictionary = mupdf::guarded(
        [&](fz_context* ctx) { return pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, annot)); });
    return !drawn.contains(dictionary);
  };
  pdf::drawPage(context, page, options);

  const gfx::Rect mediaBox = page.bounds(pdf::Box::media);
  for (const auto& overlay : page.annotations().overlays()) {
    const gfx::Rect& bounds = overlay->bounds();
    if (forms::isOwnOverlay(QString::fromStdString(overlay->name())) && matchesAny(bounds, onReplays)) continue;
    if (matchesAny(bounds, omittedRects)) continue;
    context.drawDisplayList(overlay->record(mediaBox));
  }
  for (const ReplayedAnnotation& item : replayed)
    forms::AppearanceReplay::draw(item.placement, context, item.annotation->bounds());
  for (const forms::NameDrawOp& op : opsLeftToPaint(ops, onReplays)) forms::drawNameOp(op, context);
}

}  // namespace raster::PageRasterizer
