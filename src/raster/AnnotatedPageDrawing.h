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

// What the annotated drawing paints last, over the annotations: plain data that any thread may draw.
struct AnnotatedPageTop {
  std::vector<std::pair<forms::AppearanceReplay::Placement, gfx::Rect>> replays;  // with the widget's bounds
  std::vector<forms::NameDrawOp> ops;  // the operations left to paint
};
// What the annotated drawing draws of a page besides its contents, decided from the live page. Main thread:
// it holds live annotations; a drawing thread gets only `top` and the annotations' identities.
struct AnnotatedPagePlan {
  std::vector<std::shared_ptr<pdf::Annotation>> annotations;       // the file's annotations to draw
  std::vector<std::shared_ptr<pdf::OverlayAnnotation>> overlays;   // the program's own overlays to draw
  AnnotatedPageTop top;
};
AnnotatedPagePlan planAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops,
                                    std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                                    std::span<const gfx::Rect> omittedRects);
// The replays, then the operations. Any thread, under the caller's font-owner scope.
void drawPlanTop(const AnnotatedPageTop& top, gfx::Context& context);

}  // namespace raster::PageRasterizer
