/*
 * Sorts a page's live annotations by walking its list, once in each function that needs it. The
 * replayed annotations come first, since their bounds feed two later choices: which of the
 * program's own overlays are hidden and which name operations are dropped. Both choices go through
 * the same tolerant match, so an overlay and an operation with equal bounds get the same answer.
 */
#include "raster/AnnotationSorting.h"

#include <algorithm>

#include "forms/AppearanceStreams.h"
#include "forms/CoveredBounds.h"
#include "forms/OwnOverlays.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"

namespace raster::PageRasterizer {

std::vector<ReplayedAnnotation> replayedAnnotations(pdf::Page& page) {
  std::vector<ReplayedAnnotation> replayed;
  for (const auto& annotation : page.annotations().all())
    if (auto placement = forms::AppearanceReplay::placement(*annotation))
      replayed.push_back({annotation, std::move(*placement)});
  return replayed;
}

AnnotationList widgetAnnotations(pdf::Page& page, std::span<const forms::NameDrawOp> ops) {
  AnnotationList widgets;
  if (ops.empty()) return widgets;
  for (const auto& annotation : page.annotations().all())
    if (pdf::isWidget(*annotation) && forms::isCovered(annotation->bounds(), ops)) widgets.push_back(annotation);
  return widgets;
}

AnnotationList visibleOverlayAnnotations(pdf::Page& page, std::span<const ReplayedAnnotation> replayed,
                                         std::span<const forms::NameDrawOp> ops) {
  AnnotationList hide;
  // A widget can lie under an operation and be replayed as well, so both loops add through
  // appendIfAbsent to list it once.
  for (const auto& widget : widgetAnnotations(page, ops)) appendIfAbsent(widget, hide);
  for (const ReplayedAnnotation& item : replayed) appendIfAbsent(item.annotation, hide);
  const std::vector<gfx::Rect> onReplays = replayBounds(replayed);
  // Own overlays are compared with replayed widgets only. One that lies under an operation but on
  // no replayed widget is not listed here.
  for (const auto& annotation : page.annotations().all())
    if (forms::isOwnOverlay(*annotation) && matchesAny(annotation->bounds(), onReplays))
      appendIfAbsent(annotation, hide);
  return hide;
}

void appendIfAbsent(const std::shared_ptr<pdf::Annotation>& annotation, AnnotationList& list) {
  if (std::find(list.begin(), list.end(), annotation) == list.end()) list.push_back(annotation);
}

bool matchesAny(const gfx::Rect& bounds, std::span<const gfx::Rect> rects) {
  return std::any_of(rects.begin(), rects.end(), [&](const gfx::Rect& rect) {
    // A listed rectangle with negative width or height is turned the right way round first;
    // `bounds` is passed on as it comes.
    return forms::AppearanceReplay::rectMatchesBounds(rect.standardized(), bounds);
  });
}

std::vector<gfx::Rect> replayBounds(std::span<const ReplayedAnnotation> replayed) {
  std::vector<gfx::Rect> bounds;
  bounds.reserve(replayed.size());
  for (const ReplayedAnnotation& item : replayed) bounds.push_back(item.annotation->bounds());
  return bounds;
}

std::vector<forms::NameDrawOp> opsLeftToPaint(std::span<const forms::NameDrawOp> ops,
                                              std::span<const gfx::Rect> replayBounds) {
  std::vector<forms::NameDrawOp> kept;
  // With no replay bounds nothing matches and every operation is kept. In this body `replayBounds`
  // is the parameter, which hides the function of that name.
  for (const forms::NameDrawOp& op : ops)
    if (!matchesAny(op.bounds, replayBounds)) kept.push_back(op);
  return kept;
}

}  // namespace raster::PageRasterizer
