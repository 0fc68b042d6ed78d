// How the editor view draws a page, on the page view's drawing workers: with live text, the page view's own
// drawing with the program's replays and names over it; else the matched raster of the page's device grid,
// whole or cell by cell, or an older raster scaled meanwhile, or the plain annotated drawing.

#include <algorithm>
#include <string>

#include "editor/EditorPDFView.h"
#include "forms/FontDocumentScope.h"
#include "forms/NamePainting.h"
#include "forms/ReplayDrawing.h"
#include "platform/pdf/Page.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/VisibleDeviceRaster.h"
#include "rastercache/MatchedRasterCache.h"

namespace editor {

namespace {

// Seconds between two "stand-in" lines of one view.
constexpr double kStandInLogInterval = 0.5;

bool widerAndTallerThanOnePoint(const std::optional<gfx::Rect>& rect) {
  return rect && rect->width > 1 && rect->height > 1;
}

gfx::Rect unionOf(const gfx::Rect& a, const gfx::Rect& b) {
  const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
  return {minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY};
}

}  // namespace

void EditorPDFView::drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) {
  const RasterDrawSnapshot snapshot = drawSnapshot();
  forms::DocumentFont::FontDocumentScope scope(snapshot.documentID);

  // Identities are only read here: a page without one was never published.
  const std::optional<core::Uuid> id = page.existingStableID();
  const PageInfo* info = nullptr;
  std::shared_ptr<const PageInfo> held;
  if (id) {
    if (auto found = snapshot.pages->find(*id); found != snapshot.pages->end()) held = found->second;
  }
  if (held)
    info = held.get();
  else
    schedulePublishDrawState();

  if (snapshot.liveText) {
    drawLiveText(page, context, drawing, info);
    return;
  }
  if (info && snapshot.enabled && !snapshot.suppressing && !info->editing && !info->plainRotation &&
      info->omitBounds.empty() && widerAndTallerThanOnePoint(info->visible)) {
    if (const auto grid = raster::RasterScale::deviceGrid(info->bounds, context.transform());
        grid && drawMatched(*id, *info, *grid, snapshot.displayBox, context, drawing))
      return;
  }
  drawPlain(context, drawing, info);
}

bool EditorPDFView::drawMatched(const core::Uuid& id, const PageInfo& info, const raster::RasterScale::DeviceGrid& grid,
                                pdf::Box box, gfx::Context& context, const ui::PageDrawing& drawing) {
  using Result = rastercache::MatchedRasterCache::Lookup::Result;
  if (!rastercache::MatchedRasterCache::isWholePage(int(std::min<std::int64_t>(grid.pixelWidth, INT32_MAX)),
                                                    int(std::min<std::int64_t>(grid.pixelHeight, INT32_MAX))))
    return drawMatchedPieces(id, info, grid, box, context, drawing);
  const rastercache::MatchedRasterCache::Lookup found = cache_.lookUpWholePage(id, grid, box);
  if (found.result == Result::hit) {
    raster::RasterScale::drawDeviceAligned(found.images.front(), grid, context);
    return true;
  }
  return drawAfterMiss(id, grid, box, found, context);
}

bool EditorPDFView::drawMatchedPieces(const core::Uuid& id, const PageInfo& info,
                                      const raster::RasterScale::DeviceGrid& grid, pdf::Box box,
                                      gfx::Context& context, const ui::PageDrawing& drawing) {
  using Result = rastercache::MatchedRasterCache::Lookup::Result;
  const std::vector<raster::VisibleDeviceRaster::Piece> pieces =
      raster::VisibleDeviceRaster::pieces(grid, info.bounds, *info.visible);
  if (pieces.empty()) return false;
  const rastercache::MatchedRasterCache::Lookup found = cache_.lookUpCells(id, grid, box, pieces);
  if (found.result == Result::hit && found.images.size() == pieces.size()) {
    std::optional<gfx::Rect> drawn;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      raster::RasterScale::drawDeviceAligned(found.images[i], grid, pieces[i].deviceRect, context);
      drawn = drawn ? unionOf(*drawn, pieces[i].renderBounds) : pieces[i].renderBounds;
    }
    // The rest of the page stays blank: the page view draws it again once more of it shows.
    if (drawn) drewPart(drawing, *drawn);
    return true;
  }
  return drawAfterMiss(id, grid, box, found, context);
}

bool EditorPDFView::drawAfterMiss(const core::Uuid& id, const raster::RasterScale::DeviceGrid& grid, pdf::Box box,
                                  const rastercache::MatchedRasterCache::Lookup& found, gfx::Context& context) {
  recordPendingMiss(id, grid, box);
  if (found.result != rastercache::MatchedRasterCache::Lookup::Result::interim) return false;
  logStandIn(found.images.front());
  raster::RasterScale::drawScaledOverGrid(found.images.front(), grid, context);
  return true;
}

void EditorPDFView::drawPlain(gfx::Context& context, const ui::PageDrawing& drawing, const PageInfo* info) {
  const std::shared_ptr<const ui::PageRecording>& recording = drawing.recording;
  context.save();
  // MuPDF does not clip page contents to the box shown.
  context.clipToRect(drawing.bounds());
  if (drawing.contents) drawing.drawList(context, drawing.contents(drawing.cookie));
  if (recording) {
    // Without the page's published plan every recorded annotation is drawn, each with its own appearance.
    for (const auto& annotation : recording->annotations)
      if (!info || !info->annotationsLeftOut.contains(annotation.annotation))
        drawing.drawList(context, annotation.list);
    for (const auto& overlay : recording->overlays)
      if (!info || !info->overlaysLeftOut.contains(overlay.overlay))
        drawing.drawList(context, overlay.list);
  }
  context.restore();
  if (info && !drawing.isCancelled()) raster::PageRasterizer::drawPlanTop(info->top, context);
}

void EditorPDFView::drawLiveText(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing,
                                 const PageInfo* info) {
  // The page view's drawing leaves out the widgets the program paints (the skip predicate), so that nothing
  // of the page's annotations is switched off while drawing.
  ui::PageView::drawPage(page, context, drawing);
  if (!info || drawing.isCancelled()) return;
  for (const auto& [placement, bounds] : info->liveReplays) forms::AppearanceReplay::draw(placement, context, bounds);
  for (const forms::NameDrawOp& op : info->ops) forms::drawNameOp(op, context);
}

void EditorPDFView::logStandIn(const raster::RasterImage& image) {
  const double now = cache_.clock().now();
  {
    std::lock_guard guard(standInLogLock_);
    if (now - standInLoggedAt_ < kStandInLogInterval) return;
    standInLoggedAt_ = now;
  }
  raster::logMemoryFootprint("stand-in " + std::to_string(image.width()) + "x" + std::to_string(image.height()),
                             cache_.figures());
}

}  // namespace editor
