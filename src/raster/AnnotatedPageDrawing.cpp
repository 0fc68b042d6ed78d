/*
 * Decides which of a page's annotations, overlays and name ops get painted, then paints them in
 * layers. The plan comes first: whatever a replay stands in for is kept out of the lower layers,
 * so that it is not painted twice. Drawing then runs from bottom to top: page contents with the
 * planned annotations, overlays, replays, and last the remaining ops.
 */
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

// Compares pointers, not contents: a second handle to the same annotation does not match.
bool contains(std::span<const std::shared_ptr<pdf::Annotation>> list, const std::shared_ptr<pdf::Annotation>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

AnnotatedPagePlan planAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops,
                                    std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                                    std::span<const gfx::Rect> omittedRects) {
  // Replays are settled first because the hidden annotations, the overlay filter and the remaining
  // ops all depend on them.
  const std::vector<ReplayedAnnotation> replayed = replayedAnnotations(page);
  const std::vector<gfx::Rect> onReplays = replayBounds(replayed);
  const AnnotationList hide = visibleOverlayAnnotations(page, replayed, ops);

  AnnotatedPagePlan plan;
  for (const auto& annotation : page.annotations().all()) {
    if (!annotation->shouldDisplay() || contains(hide, annotation) || contains(hidden, annotation)) continue;
    if (matchesAny(annotation->bounds(), omittedRects)) continue;
    plan.annotations.push_back(annotation);
  }
  for (const auto& overlay : page.annotations().overlays()) {
    const gfx::Rect& bounds = overlay->bounds();
    // Only an own overlay gives way to a replay; another overlay with the same bounds stays.
    if (forms::isOwnOverlay(QString::fromStdString(overlay->name())) && matchesAny(bounds, onReplays)) continue;
    if (matchesAny(bounds, omittedRects)) continue;
    plan.overlays.push_back(overlay);
  }
  for (const ReplayedAnnotation& item : replayed)
    plan.top.replays.emplace_back(item.placement, item.annotation->bounds());
  plan.top.ops = opsLeftToPaint(ops, onReplays);
  return plan;
}

// Ops come after the replays, so they lie on top where the two overlap.
void drawPlanTop(const AnnotatedPageTop& top, gfx::Context& context) {
  for (const auto& [placement, bounds] : top.replays) forms::AppearanceReplay::draw(placement, context, bounds);
  for (const forms::NameDrawOp& op : top.ops) forms::drawNameOp(op, context);
}

void drawAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops, pdf::Box displayBox,
                       gfx::Context& context, std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                       std::span<const gfx::Rect> omittedRects, bool drawPage) {
  const pdf::Document* document = page.document();
  // Opened before planning and held until return, so it spans both the planning and the painting
  // of the ops.
  forms::DocumentFont::FontDocumentScope scope(document ? std::optional(document->stableID()) : std::nullopt);
  const AnnotatedPagePlan plan = planAnnotatedPage(page, ops, hidden, omittedRects);

  // MuPDF hands the page drawing its own annotation handles: those to draw are known by their dictionaries.
  std::unordered_set<pdf_obj*> drawn;
  // These are bare pointers; `plan` keeps the annotations themselves alive until drawing ends.
  for (const auto& annotation : plan.annotations) drawn.insert(annotation->object());
  pdf::PageDrawOptions options;
  options.displayBox = displayBox;
  // Without the contents, the planned annotations, overlays and top layer are still drawn.
  options.drawContents = drawPage;
  options.skipAnnotation = [&drawn](pdf_annot* annot) {
    // The annotation's object may be an indirect reference, so it is resolved before its address
    // is looked up.
    pdf_obj* dictionary = mupdf::guarded(
        [&](fz_context* ctx) { return pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, annot)); });
    // Skipping is the default: with an empty plan every annotation is left out.
    return !drawn.contains(dictionary);
  };
  pdf::drawPage(context, page, options);

  // Overlays are recorded against the media box, whichever `displayBox` is asked for.
  const gfx::Rect mediaBox = page.bounds(pdf::Box::media);
  for (const auto& overlay : plan.overlays) context.drawDisplayList(overlay->record(mediaBox));
  drawPlanTop(plan.top, context);
}

}  // namespace raster::PageRasterizer
