// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Which of a page's annotations are painted how, so that a field's value shows exactly once: by the widget's
// replayed appearance, by the platform's drawing of the widget, or by a name draw operation. Shared by the
// page snapshots of background renders and by the annotated page drawing.
//
// Two rectangles match when their centre x, centre y, width and height each differ by less than 2 points.
// Main thread: the annotations are live objects of the open document.

#include <memory>
#include <span>
#include <vector>

#include "forms/NameDrawOp.h"
#include "forms/ReplayPlacements.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Annotation;
class Page;
}  // namespace pdf

namespace raster::PageRasterizer {

using AnnotationList = std::vector<std::shared_ptr<pdf::Annotation>>;

// A widget whose own appearance stream the program replays as text runs.
struct ReplayedAnnotation {
  std::shared_ptr<pdf::Annotation> annotation;
  forms::AppearanceReplay::Placement placement;
};

// The page's annotations that have a replay placement, in page order.
std::vector<ReplayedAnnotation> replayedAnnotations(pdf::Page& page);

// The page's widgets on which a name draw operation sits, in page order; empty without operations (the page
// is not read then).
AnnotationList widgetAnnotations(pdf::Page& page, std::span<const forms::NameDrawOp> ops);

// The annotations the annotated page drawing must not draw: the widgets under operations, the replayed
// widgets, and the program's own overlays that lie on a replayed widget.
AnnotationList visibleOverlayAnnotations(pdf::Page& page, std::span<const ReplayedAnnotation> replayed,
                                         std::span<const forms::NameDrawOp> ops);

// Appends the annotation unless that very object is in the list already.
void appendIfAbsent(const std::shared_ptr<pdf::Annotation>& annotation, AnnotationList& list);

// Some rectangle of the list matches the bounds.
bool matchesAny(const gfx::Rect& bounds, std::span<const gfx::Rect> rects);

// The bounds of each replayed annotation, in order.
std::vector<gfx::Rect> replayBounds(std::span<const ReplayedAnnotation> replayed);

// The operations left to paint: those whose rectangle matches no replayed widget, in order (the replay
// already shows the value).
std::vector<forms::NameDrawOp> opsLeftToPaint(std::span<const forms::NameDrawOp> ops,
                                              std::span<const gfx::Rect> replayBounds);

}  // namespace raster::PageRasterizer
