// The request side of the raster cache: turning a page on screen into queued keys, superseding older work,
// promoting what is asked for again.

#include <string>
#include <unordered_set>

#include "platform/core/Numbers.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "raster/MemoryDiagnostics.h"
#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

namespace {

// Bounds the product below so that it never overflows.
constexpr std::int64_t kSideProductGuard = 50331648;

std::string sizeText(int width, int height) {
  return core::formatInteger(width) + "x" + core::formatInteger(height);
}

}  // namespace

bool MatchedRasterCache::isWholePage(int pixelWidth, int pixelHeight) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return false;
  if (pixelHeight > kSideProductGuard || pixelWidth > kSideProductGuard / pixelHeight) return false;
  return static_cast<std::int64_t>(pixelWidth) * pixelHeight <= kWholePagePixelLimit;
}

void MatchedRasterCache::requestPage(std::shared_ptr<pdf::Page> page, const core::Uuid& pageID,
                                     const raster::RasterScale::DeviceGrid& grid, pdf::Box displayBox, DrawOps ops,
                                     const gfx::Rect& pageBounds, const gfx::Rect& visibleBounds) {
  using raster::VisibleDeviceRaster::Piece;
  // Nothing to render for a document no copy can be made of: the view draws it the plain way, and no serving
  // window holds it back from doing so.
  if (const pdf::Document* document = page ? page->document() : nullptr; document && drawsPlain(*document)) return;
  const int code = displayBoxCode(displayBox);
  // Grid sides are at most the largest raster side, far inside int.
  const int width = static_cast<int>(grid.pixelWidth);
  const int height = static_cast<int>(grid.pixelHeight);
  const int phaseX = static_cast<int>(grid.phaseX);
  const int phaseY = static_cast<int>(grid.phaseY);
  const bool whole = isWholePage(width, height);

  // The cells in plan order (one cell standing for the whole page), and the keys built for them.
  std::vector<Piece> cells;
  std::vector<Key> keys;
  if (whole) {
    raster::logMemoryFootprint("request full " + sizeText(width, height), *figures_);
    cells.push_back(wholePageCell(grid));
  } else {
    if (stripPlan_) cells = stripPlan_(grid, pageBounds, visibleBounds);
    raster::logMemoryFootprint(
        "strip-plan " + sizeText(width, height) + " pieces " + core::formatInteger(static_cast<std::int64_t>(cells.size())), *figures_);
  }
  for (const Piece& cell : cells) {
    std::lock_guard guard(lock);
    keys.push_back(cellKeyLocked(pageID, grid, cell, code));
  }

  supersedeQueued(pageID, keys);
  if (!keys.empty()) {
    std::lock_guard guard(lock);
    serving = Serving{pageID, width, height, phaseX, phaseY, kServingUntilDrained};
  }

  // Last cell first, each to the front: the request's cells end up first in plan order, ahead of older work.
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    Key key;
    bool held = false;
    {
      std::lock_guard guard(lock);
      key = cellKeyLocked(pageID, grid, *cell, code);
      held = images.contains(key);
    }
    if (held || isRetryPending(key)) continue;
    if (isQueued(key)) {
      promoteQueued(key);
      continue;
    }
    PageRequest request{key,    page,   pageBounds,  displayBox,           grid.pixelsPerPoint, cell->renderBounds,
                        phaseX, phaseY, cell->edges, [ops] { return ops; }};
    Slot slot;
    slot.flag = std::make_shared<raster::CancelFlag>();
    slot.pageID = pageID;
    slot.key = key;
    slot.page = std::move(request);
    high.push_front(std::move(slot));
  }

  if (runningIsThumbnail && runningFlag) runningFlag->cancel();
  schedulePump();
}

void MatchedRasterCache::supersedeQueued(const core::Uuid& pageID, const std::vector<Key>& keys) {
  const std::unordered_set<Key, KeyHash> wanted(keys.begin(), keys.end());
  const auto survives = [&](const std::optional<core::Uuid>& slotPage, const std::optional<Key>& slotKey) {
    return slotPage == pageID && (!slotKey || wanted.contains(*slotKey));
  };
  for (Slot& slot : high) {
    if (slot.isPageSlot() && !survives(slot.pageID, slot.key)) slot.flag->cancel();
  }
  std::erase_if(high, [](const Slot& slot) { return slot.isPageSlot() && slot.flag->isCancelled(); });

  if (!running || !runningFlag) return;
  if (runningIsThumbnail || !runningKey || !survives(runningPageID, runningKey)) runningFlag->cancel();
}

bool MatchedRasterCache::isQueued(const Key& key) const {
  if (runningKey == key && !(runningFlag && runningFlag->isCancelled())) return true;
  const auto carries = [&](const Slot& slot) { return slot.key == key; };
  return std::any_of(high.begin(), high.end(), carries) || std::any_of(low.begin(), low.end(), carries);
}

void MatchedRasterCache::promoteQueued(const Key& key) {
  const auto found = std::find_if(high.begin(), high.end(), [&](const Slot& slot) { return slot.key == key; });
  if (found == high.end() || found == high.begin()) return;
  Slot slot = std::move(*found);
  high.erase(found);
  high.push_front(std::move(slot));
}

}  // namespace rastercache
