// Giving memory back at three moments of the queue's life: before a page renders (its older whole-page
// rasters), when the queue drains (snapshots, scratch buffer) and 60 idle seconds later (everything but the
// pinned raster).

#include "platform/core/Log.h"
#include "platform/mupdf/Context.h"
#include "platform/core/Numbers.h"
#include "raster/MemoryDiagnostics.h"
#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

namespace {
std::string integer(std::int64_t value) { return core::formatInteger(value); }
}  // namespace

// Searches the ledger's order from its newest end for the page's latest whole-page raster and
// keeps that one and the pinned one. Strips of the page are not touched, and a page without a
// whole-page raster is left alone.
void MatchedRasterCache::renderTrim(const std::optional<core::Uuid>& pageID) {
  if (!pageID) return;
  std::int64_t count = 0;
  std::int64_t bytes = 0;
  std::optional<Key> pin;
  {
    std::lock_guard guard(lock);
    const auto ofPage = [&](const Key& key) { return key.page == *pageID && key.isWholePage(); };
    const auto newest = std::find_if(ledger.order.rbegin(), ledger.order.rend(), ofPage);
    if (newest == ledger.order.rend()) return;
    const Key kept = *newest;
    if (pinnedFit && pinnedFit->page == *pageID) pin = pinnedFit;
    // Victims are gathered first, so ledger.order is not being walked while entries are removed
    // from it.
    std::vector<Key> victims;
    for (const Key& key : ledger.order)
      if (ofPage(key) && !(key == kept) && !(pin && key == *pin)) victims.push_back(key);
    for (const Key& victim : victims) bytes += ledger.remove(victim);
    // The ledger and the image table are separate: both must lose the key within the same lock, or
    // the byte total would stop matching the images held.
    dropEntriesLocked(victims);
    count = static_cast<std::int64_t>(victims.size());
  }
  if (count == 0) return;
  // Logged once the lock is released, so that drawing threads do not wait for it.
  qCInfo(lcRasterMemory, "render trim dropped %s images %s bytes pin %dx%d", integer(count).c_str(),
         integer(bytes).c_str(), pin ? pin->pixelWidth : 0, pin ? pin->pixelHeight : 0);
}

// Does nothing while a job runs or waits in either list; thumbnails in the low list count too.
void MatchedRasterCache::queueDrained() {
  if (running || !high.empty() || !low.empty()) return;
  prepared.clear();
  snapshotPageID.reset();
  settleServing();
  if (renderer_) renderer_->releaseScratch();
  armIdleRelease();
  figures_->relieve();
}

// Starts the grace period of the served page once no work for it remains. A running job for the
// page, or an uncancelled page slot in the high list, leaves `until` as it is; afterwards
// isServing turns false when the clock reaches the new time.
void MatchedRasterCache::settleServing() {
  std::lock_guard guard(lock);
  if (!serving || runningPageID == serving->page) return;
  const bool stillQueued = std::any_of(high.begin(), high.end(), [&](const Slot& slot) {
    return slot.pageID == serving->page && slot.isPageSlot() && !slot.flag->isCancelled();
  });
  if (stillQueued) return;
  serving->until = clock_->now() + kServingGraceSeconds;
}

void MatchedRasterCache::cancelIdleRelease() {
  if (idleRelease) clock_->cancelTimer(*idleRelease);
  idleRelease.reset();
}

void MatchedRasterCache::armIdleRelease() {
  // Leaves at most one timer pending, so the idle time counts from the latest drain and not from
  // the first.
  cancelIdleRelease();
  qCInfo(lcRasterMemory, "idle timer armed %d s", static_cast<int>(kIdleReleaseSeconds));
  // The clock runs its timers on the main thread and the cache cancels its own before it goes.
  idleRelease = clock_->startTimer(kIdleReleaseSeconds, [this] { idleTimerFired(); });
}

void MatchedRasterCache::idleTimerFired() {
  // Work may have been queued since the timer was armed; the next drain arms it again.
  if (running || !high.empty() || !low.empty()) return;
  releaseIdleMemory();
}

void MatchedRasterCache::releaseIdleMemory() {
  raster::logMemoryFootprint("idle before", *figures_);
  // Counted before the clear, for the log line at the end.
  const auto documents = static_cast<std::int64_t>(cachedPDFs.size());
  cachedPDFs.clear();
  prepared.clear();
  snapshotPageID.reset();
  keepPinnedFitOnly();
  if (renderer_) renderer_->releaseScratch();
  // What MuPDF keeps of the dropped documents (fonts, images, parsed objects) goes before the heap is trimmed.
  fz_empty_store(mupdf::context());
  const std::int64_t relieved = figures_->relieve();
  raster::logMemoryFootprint("idle after docs " + integer(documents) + " relieved " + integer(relieved), *figures_);
  // The timer has fired, so its handle is dropped and cancelIdleRelease will not try to cancel it
  // later.
  idleRelease.reset();
}

// Removes every raster but the pinned one, strips included; without a pin nothing stays. Retry
// times are cleared for all keys, the pinned one's too, so a render that failed earlier may be
// tried again at once.
void MatchedRasterCache::keepPinnedFitOnly() {
  std::int64_t imagesBefore = 0;
  std::int64_t bytesBefore = 0;
  std::int64_t bytes = 0;
  std::vector<Key> dropped;
  const std::optional<Key> pin = pinnedFit;
  {
    std::lock_guard guard(lock);
    imagesBefore = static_cast<std::int64_t>(images.size());
    bytesBefore = ledger.total;
    retryAt.clear();
    retryDelay.clear();
    // A copy, because ledger.remove changes the order being walked.
    const std::vector<Key> held = ledger.order;
    for (const Key& key : held) {
      if (pin && key == *pin) continue;
      bytes += ledger.remove(key);
      dropped.push_back(key);
    }
    dropEntriesLocked(dropped);
  }
  qCInfo(lcRasterMemory, "idle keep fit %dx%d dropped %s images %s bytes was %s images %s bytes",
         pin ? pin->pixelWidth : 0, pin ? pin->pixelHeight : 0, integer(static_cast<std::int64_t>(dropped.size())).c_str(),
         integer(bytes).c_str(), integer(imagesBefore).c_str(), integer(bytesBefore).c_str());
}

}  // namespace rastercache
