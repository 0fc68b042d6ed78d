#pragma once
// A live page and everything the program paints over it, drawn into any context whose user space is the
// page's PDF user space: the contents when asked, the displayable annotations (the file's and the program's
// own overlays) sorted so that a field's value shows once, the replayed widget appearances and the name draw
// operations. Used where a page is drawn at once on the main thread (thumbnails drawn without the
// rasteriser); background renders get the same sorting through their page snapshots.
//
// Main thread: the annotations are live objects of the open document.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "forms/NameDrawOp.h"
#include "forms/ReplayPlacements.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/PageBoxes.h"

namespace gfx {
class Context;
}
namespace pdf {
class Annotation;
class OverlayAnnotation;
class Page;
}  // namespace pdf

namespace raster::PageRasterizer {

// `hidden` are annotations left out on request, `omittedRects` rectangles whose matching annotations are
// left out (centre x, centre y, width and height each within 2 points). With drawPage false the page's
// contents are the caller's: only what lies over them is drawn.
void drawAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops, pdf::Box displayBox,
                       gfx::Context& context, std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                       std::span<const gfx::Rect> omittedRects, bool drawPage);

// What the annotated drawing puts over a page's contents, decided from the live page on the main thread, so
// that a drawing thread can draw the page from lists recorded there: annotations and overlays are named by
// identity only (never call into them elsewhere), replays and operations are plain data.
struct AnnotatedPagePlan {
  std::vector<const pdf::Annotation*> annotations;       // the file's annotations to draw
  std::vector<const pdf::OverlayAnnotation*> overlays;   // the program's own overlays to draw
  std::vector<std::pair<forms::AppearanceReplay::Placement, gfx::Rect>> replays;  // with the widget's bounds
  std::vector<forms::NameDrawOp> ops;                    // the operations left to paint
};
// Main thread.
AnnotatedPagePlan planAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops,
                                    std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                                    std::span<const gfx::Rect> omittedRects);
// The replays and the operations of a plan, drawn last. Any thread, under the caller's font-owner scope.
void drawPlanTop(const AnnotatedPagePlan& plan, gfx::Context& context);

}  // namespace raster::PageRasterizer
