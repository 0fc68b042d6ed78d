#include "rastercache/MatchedRasterCache.h"

#include <QCoreApplication>
#include <QThread>

#include <string>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "rastercache/MatchedPageRenderer.h"

namespace rastercache {

std::size_t MatchedRasterCache::PrepareKeyHash::operator()(const PrepareKey& key) const noexcept {
  std::size_t seed = std::hash<core::Uuid>{}(key.page);
  seed ^= std::hash<std::uint64_t>{}(key.revision) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  seed ^= std::hash<int>{}(key.scaleMilli) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

MatchedRasterCache::MatchedRasterCache(Environment environment, QObject* parent)
    : QObject(parent),
      queue(environment.queue ? std::move(environment.queue)
                              : std::make_unique<core::SerialQueue>(std::string(core::applicationId()) + ".raster")),
      clock_(environment.clock ? environment.clock : &core::Clock::system()),
      figures_(environment.figures ? environment.figures : &core::MemoryFigures::system()),
      stripPlan_(environment.stripPlan ? std::move(environment.stripPlan) : StripPlan(raster::VisibleDeviceRaster::pieces)),
      renderer_(environment.renderer ? std::move(environment.renderer) : std::make_shared<MatchedPageRenderer>()) {
  if (!environment.pressure)
    environment.pressure = std::make_unique<core::MemoryPressureSource>(core::MemoryPressureSource::Watch::system);
  memorySource = environment.pressure.release();
  memorySource->setParent(this);
  connect(memorySource, &core::MemoryPressureSource::pressure, this, &MatchedRasterCache::handleMemoryPressure);
  // No render may run while the process exits: the queue is stopped before statics and documents go.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { stopQueue(); });
}

MatchedRasterCache::~MatchedRasterCache() {
  stopQueue();
  cancelIdleRelease();
}

void MatchedRasterCache::stopQueue() {
  // The running render stops at its next poll instead of finishing a raster nobody will see; queued jobs
  // are dropped unrun, and the queue's thread is joined before this returns.
  if (runningFlag) runningFlag->cancel();
  for (auto* list : {&high, &low})
    for (Slot& slot : *list) slot.flag->cancel();
  queue->stop();
}

MatchedRasterCache& MatchedRasterCache::shared() {
  static MatchedRasterCache* const instance = [] {
    auto* cache = new MatchedRasterCache(Environment{});
    // Its deferred work and pressure events run on the main thread, wherever it was first asked for.
    if (auto* app = QCoreApplication::instance(); app && cache->thread() != app->thread())
      cache->moveToThread(app->thread());
    return cache;
  }();
  return *instance;
}

int MatchedRasterCache::displayBoxCode(pdf::Box box) {
  const int raw = static_cast<int>(box);
  return raw >= 0 && raw < 5 ? raw : 1;
}

MatchedRasterCache::Key MatchedRasterCache::currentKeyLocked(const core::Uuid& pageID, int pixelWidth,
                                                             int pixelHeight, int phaseX, int phaseY, int tileX,
                                                             int tileY, int displayBox) const {
  return Key{pageID,  ledger.generation, ledger.revisionOf(pageID), pixelWidth, pixelHeight, phaseX, phaseY,
             tileX,   tileY,             displayBox};
}

raster::VisibleDeviceRaster::Piece MatchedRasterCache::wholePageCell(const raster::RasterScale::DeviceGrid& grid) {
  return {-1, -1, grid.pixelWidth, grid.pixelHeight, grid.deviceRect, grid.renderBounds,
          raster::FrameEdgeCoverage::Edges::all()};
}

MatchedRasterCache::Key MatchedRasterCache::cellKeyLocked(const core::Uuid& pageID,
                                                          const raster::RasterScale::DeviceGrid& grid,
                                                          const raster::VisibleDeviceRaster::Piece& cell,
                                                          int displayBox) const {
  // Grid and cell sides are at most the largest raster side, far inside int.
  return currentKeyLocked(pageID, static_cast<int>(cell.pixelWidth), static_cast<int>(cell.pixelHeight),
                          static_cast<int>(grid.phaseX), static_cast<int>(grid.phaseY), static_cast<int>(cell.tileX),
                          static_cast<int>(cell.tileY), displayBox);
}

void MatchedRasterCache::dropEntriesLocked(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    images.erase(key);
    retryAt.erase(key);
    retryDelay.erase(key);
  }
}

bool MatchedRasterCache::isRetryPending(const Key& key) const {
  std::lock_guard guard(lock);
  const auto found = retryAt.find(key);
  return found != retryAt.end() && found->second > clock_->now();
}

void MatchedRasterCache::cancelPageRequests() {
  onMain([this] {
    for (Slot& slot : high) slot.flag->cancel();
    for (Slot& slot : low) slot.flag->cancel();
    // Cancelled thumbnail jobs stay queued: their closures still run and tell the thumbnail store.
    std::erase_if(high, [](const Slot& slot) { return slot.isPageSlot(); });
    std::erase_if(low, [](const Slot& slot) { return slot.isPageSlot(); });
    if (runningFlag) runningFlag->cancel();
    std::lock_guard guard(lock);
    serving.reset();
  });
}

void MatchedRasterCache::enqueueThumbnail(const core::Uuid& pageID, std::shared_ptr<raster::CancelFlag> flag,
                                          std::function<void()> job) {
  onMain([this, pageID, flag = std::move(flag), job = std::move(job)]() mutable {
    Slot slot;
    slot.flag = flag ? std::move(flag) : std::make_shared<raster::CancelFlag>();
    slot.pageID = pageID;
    slot.block = std::move(job);
    slot.thumbnail = true;
    low.push_back(std::move(slot));
    schedulePump();
  });
}

void MatchedRasterCache::handleMemoryPressure(core::MemoryPressure level) {
  if (level == core::MemoryPressure::normal) return;
  trimForPressure(level == core::MemoryPressure::critical);
}

void MatchedRasterCache::trimForPressure(bool critical) {
  // Queued and running work, `serving`, `pinnedFit`, cached documents and snapshots are left alone, and no
  // line is logged: the trim must cost nothing while the machine is short of memory.
  std::lock_guard guard(lock);
  dropEntriesLocked(ledger.trim(critical ? kPressureCriticalLimit : kPressureWarningLimit));
}

void MatchedRasterCache::schedulePump() {
  core::postToMain(this, [this] { pump(); });
}

void MatchedRasterCache::onMain(std::function<void()> fn) {
  if (core::isMainThread()) fn();
  else core::postToMain(this, std::move(fn));
}

}  // namespace rastercache
