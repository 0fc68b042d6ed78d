// The drawing threads' side of the raster cache: what they may draw a page from at a device grid, found
// under the cache's lock and copied out (copies share pixels) so that the drawing itself runs unlocked.

#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

std::optional<raster::RasterImage> MatchedRasterCache::interimImage(const core::Uuid& pageID, pdf::Box displayBox,
                                                                   int pixelWidth, int pixelHeight) const {
  std::lock_guard guard(lock);
  return interimImageLocked(pageID, displayBoxCode(displayBox), pixelWidth, pixelHeight);
}

std::optional<raster::RasterImage> MatchedRasterCache::interimImageLocked(const core::Uuid& pageID, int displayBox,
                                                                         int pixelWidth, int pixelHeight) const {
  const std::uint64_t revision = ledger.revisionOf(pageID);
  // Phases are not compared: an interim image is drawn scaled anyway.
  for (auto it = ledger.order.rbegin(); it != ledger.order.rend(); ++it) {
    const Key& key = *it;
    if (key.page != pageID || key.generation != ledger.generation || key.revision != revision) continue;
    if (!key.isWholePage() || key.displayBox != displayBox) continue;
    if (key.pixelWidth == pixelWidth && key.pixelHeight == pixelHeight) continue;
    if (const auto found = images.find(key); found != images.end()) return found->second;
  }
  return std::nullopt;
}

std::optional<raster::RasterImage> MatchedRasterCache::findHitLocked(const Key& key,
                                                                    const raster::VisibleDeviceRaster::Piece& cell) {
  const auto found = images.find(key);
  // An image of another size would be drawn stretched: it counts as missing.
  if (found == images.end() || found->second.width() != cell.pixelWidth || found->second.height() != cell.pixelHeight)
    return std::nullopt;
  ledger.touch(key);
  return found->second;
}

MatchedRasterCache::Lookup MatchedRasterCache::lookUpWholePage(const core::Uuid& pageID,
                                                               const raster::RasterScale::DeviceGrid& grid,
                                                               pdf::Box displayBox) {
  const int code = displayBoxCode(displayBox);
  const raster::VisibleDeviceRaster::Piece cell = wholePageCell(grid);
  std::lock_guard guard(lock);
  if (auto hit = findHitLocked(cellKeyLocked(pageID, grid, cell, code), cell))
    return {Lookup::Result::hit, {std::move(*hit)}};
  if (auto interim = interimImageLocked(pageID, code, static_cast<int>(grid.pixelWidth), static_cast<int>(grid.pixelHeight)))
    return {Lookup::Result::interim, {std::move(*interim)}};
  return {};
}

MatchedRasterCache::Lookup MatchedRasterCache::lookUpCells(const core::Uuid& pageID,
                                                           const raster::RasterScale::DeviceGrid& grid,
                                                           pdf::Box displayBox,
                                                           const std::vector<raster::VisibleDeviceRaster::Piece>& cells) {
  if (cells.empty()) return {};
  const int code = displayBoxCode(displayBox);
  std::lock_guard guard(lock);
  Lookup found{Lookup::Result::hit, {}};
  found.images.reserve(cells.size());
  for (const auto& cell : cells) {
    auto hit = findHitLocked(cellKeyLocked(pageID, grid, cell, code), cell);
    if (!hit) {
      // A page is never drawn from part of its cells. Any whole-page raster will do: a grid drawn from
      // cells is never rendered whole.
      if (auto interim = interimImageLocked(pageID, code, 0, 0)) return {Lookup::Result::interim, {std::move(*interim)}};
      return {};
    }
    found.images.push_back(std::move(*hit));
  }
  return found;
}

bool MatchedRasterCache::isServing(const core::Uuid& pageID, const raster::RasterScale::DeviceGrid& grid) const {
  double until = 0;
  {
    std::lock_guard guard(lock);
    if (!serving || serving->page != pageID || serving->pixelWidth != grid.pixelWidth ||
        serving->pixelHeight != grid.pixelHeight || serving->phaseX != grid.phaseX || serving->phaseY != grid.phaseY)
      return false;
    until = serving->until;
  }
  return until > clock_->now();
}

}  // namespace rastercache
