// Raster misses of the editor view, the page requests they turn into, the interaction pause during which
// the cache is kept quiet, and the redisplay when a raster arrives.

#include <string>

#include "editor/EditorPDFView.h"
#include "platform/core/MainThread.h"
#include "platform/pdf/Page.h"
#include "raster/MemoryDiagnostics.h"
#include "rastercache/MatchedRasterCache.h"

namespace editor {

namespace {

// How long the pause lasts after the last scroll or zoom step, in seconds.
constexpr double kInteractionPause = 0.2;
// How long after a refresh the misses handed to the cache are forgotten, in seconds.
constexpr double kHandedOverMissLifetime = 0.5;

bool sameGrid(const raster::RasterScale::DeviceGrid& a, const raster::RasterScale::DeviceGrid& b) {
  return a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight && a.phaseX == b.phaseX &&
         a.phaseY == b.phaseY;
}

}  // namespace

void EditorPDFView::recordPendingMiss(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid,
                                      pdf::Box displayBox) {
  // The cache is producing exactly this raster.
  const bool served = cache_.isServing(page, grid);
  if (served) return;
  bool request = false;
  {
    std::lock_guard guard(missLock_);
    const auto found = pendingMisses_.find(page);
    if (found != pendingMisses_.end() && sameGrid(found->second.grid, grid)) {
      // A miss not yet handed over is on its way; a handed-over one the cache no longer serves (cancelled,
      // evicted, or serving another page or grid) is asked again, so a page never stays on a stand-in.
      if (!found->second.rendering) return;
    }
    request = found == pendingMisses_.end() || found->second.rendering;
    pendingMisses_[page] = PendingMiss{grid, displayBox, false};
  }
  if (request) core::postToMain(this, [this, page] { fulfillPendingMisses(page); });
}

std::optional<EditorPDFView::PendingMiss> EditorPDFView::takePendingMiss(const core::Uuid& page) {
  std::lock_guard guard(missLock_);
  const auto found = pendingMisses_.find(page);
  if (found == pendingMisses_.end() || found->second.rendering) return std::nullopt;
  found->second.rendering = true;
  return found->second;
}

void EditorPDFView::removePendingMiss(const core::Uuid& page) {
  std::lock_guard guard(missLock_);
  pendingMisses_.erase(page);
}

std::optional<EditorPDFView::PendingMiss> EditorPDFView::pendingMiss(const core::Uuid& page) const {
  std::lock_guard guard(missLock_);
  const auto found = pendingMisses_.find(page);
  if (found == pendingMisses_.end()) return std::nullopt;
  return found->second;
}

std::size_t EditorPDFView::pendingMissCount() const {
  std::lock_guard guard(missLock_);
  return pendingMisses_.size();
}

void EditorPDFView::clearPendingMisses() {
  std::lock_guard guard(missLock_);
  pendingMisses_.clear();
}

std::shared_ptr<pdf::Page> EditorPDFView::pageWithStableID(const core::Uuid& id) const {
  for (int i = 0; i < pageCount(); ++i) {
    std::shared_ptr<pdf::Page> shown = page(i);
    if (shown && shown->existingStableID() == id) return shown;
  }
  return nullptr;
}

void EditorPDFView::fulfillPendingMisses(const core::Uuid& id) {
  const std::optional<PendingMiss> miss = takePendingMiss(id);
  if (!miss) return;
  const std::shared_ptr<pdf::Page> page = document() ? pageWithStableID(id) : nullptr;
  if (!page) {
    removePendingMiss(id);
    return;
  }
  const gfx::Rect bounds = pageBounds(*page);
  const gfx::Rect visible = visiblePageRect(bounds, *page).value_or(bounds);
  if (!(visible.width > 1) || !(visible.height > 1)) {
    removePendingMiss(id);
    return;
  }
  // A stale snapshot is published again, so the next drawing sees the page as it is now.
  if (!drawStateMatches(*page, miss->displayBox, bounds, visible)) publishDrawState();
  auto ops = std::make_shared<std::vector<forms::NameDrawOp>>();
  if (drawOpsForPage) *ops = drawOpsForPage(*page);
  raster::logMemoryFootprint(
      "fulfill " + std::to_string(miss->grid.pixelWidth) + "x" + std::to_string(miss->grid.pixelHeight),
      cache_.figures());
  cache_.requestPage(page, id, miss->grid, miss->displayBox, std::move(ops), bounds, visible);
}

void EditorPDFView::noteInteraction() {
  suppressingMatchedRaster_ = true;
  publishDrawFlags();
  cache_.cancelPageRequests();
  // The cancelled requests are not coming: a later miss of the same page and grid asks again.
  {
    std::lock_guard guard(missLock_);
    std::erase_if(pendingMisses_, [](const auto& entry) { return entry.second.rendering; });
  }
  if (interactionWork_) cache_.clock().cancelTimer(*interactionWork_);
  interactionWork_ = cache_.clock().startTimer(kInteractionPause, [this] { pauseEnded(); });
}

void EditorPDFView::pauseEnded() {
  interactionWork_.reset();
  suppressingMatchedRaster_ = false;
  publishDrawState();
  redisplayCurrentPage();
}

void EditorPDFView::pageViewInteracted(bool scaleChange) {
  if (scaleChange) {
    noteInteraction();
    return;
  }
  if (applyingRasterRefresh_) return;
  const std::shared_ptr<pdf::Page> current = currentPage();
  if (!current) return;
  const std::optional<gfx::Rect> visible = visiblePageRect(pageBounds(*current), *current);
  if (!visible) return;
  if (visible == lastVisibleRect_) return;
  lastVisibleRect_ = visible;
  noteInteraction();
}

void EditorPDFView::matchedRasterReady() {
  // The end of the pause redisplays anyway.
  if (suppressingMatchedRaster_) return;
  applyingRasterRefresh_ = true;
  raster::logMemoryFootprint("refresh before", cache_.figures());
  redisplayCurrentPage();
  raster::logMemoryFootprint("refresh after", cache_.figures());
  applyingRasterRefresh_ = false;
  auto timer = std::make_shared<core::Clock::TimerId>(0);
  *timer = cache_.clock().startTimer(kHandedOverMissLifetime, [this, timer] {
    pruneTimers_.erase(*timer);
    std::lock_guard guard(missLock_);
    std::erase_if(pendingMisses_, [](const auto& entry) { return entry.second.rendering; });
  });
  pruneTimers_.insert(*timer);
}

}  // namespace editor
