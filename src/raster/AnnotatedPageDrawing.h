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

#include "forms/NameDrawOp.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/PageBoxes.h"

namespace gfx {
class Context;
}
namespace pdf {
class Annotation;
class Page;
}  // namespace pdf

namespace raster::PageRasterizer {

// `hidden` are annotations left out on request, `omittedRects` rectangles whose matching annotations are
// left out (centre x, centre y, width and height each within 2 points). With drawPage false the page's
// contents are the caller's: only what lies over them is drawn.
void drawAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> ops, pdf::Box displayBox,
                       gfx::Context& context, std::span<const std::shared_ptr<pdf::Annotation>> hidden,
                       std::span<const gfx::Rect> omittedRects, bool drawPage);

}  // namespace raster::PageRasterizer
