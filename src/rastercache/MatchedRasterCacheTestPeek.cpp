/*
 * Each call takes the cache's non-recursive mutex once, then edits the guarded members directly or
 * through the `Locked` helpers, which expect it held. Keys the ledger lets go are passed to
 * dropEntriesLocked under that same lock, so no other thread sees an image outlive its ledger
 * entry. The retry setters each write one map and leave the ledger alone.
 */
#include "rastercache/MatchedRasterCacheTestPeek.h"

#include <mutex>

namespace rastercache {

MatchedRasterCacheTestPeek::State MatchedRasterCacheTestPeek::state() const {
  std::lock_guard guard(cache_.lock);
  return {cache_.ledger, cache_.images, cache_.retryAt, cache_.retryDelay, cache_.serving};
}

MatchedRasterCacheTestPeek::Key MatchedRasterCacheTestPeek::currentKey(const core::Uuid& page, int pixelWidth,
                                                                       int pixelHeight, int phaseX, int phaseY,
                                                                       int tileX, int tileY, int displayBox) const {
  std::lock_guard guard(cache_.lock);
  return cache_.currentKeyLocked(page, pixelWidth, pixelHeight, phaseX, phaseY, tileX, tileY, displayBox);
}

void MatchedRasterCacheTestPeek::store(const Key& key, std::int64_t cost, raster::RasterImage image) {
  std::lock_guard guard(cache_.lock);
  // `pinnedFit` belongs to the main thread and is not covered by the lock, so store must be called
  // there.
  const auto evicted = cache_.ledger.insert(key, cost, cache_.pinnedFit);
  cache_.images[key] = std::move(image);
  // Dropping comes after the image is stored, so if the evicted keys include this one, its image
  // goes too.
  cache_.dropEntriesLocked(evicted);
}

void MatchedRasterCacheTestPeek::setRetryAt(const Key& key, double uptime) {
  std::lock_guard guard(cache_.lock);
  cache_.retryAt[key] = uptime;
}

void MatchedRasterCacheTestPeek::setRetryDelay(const Key& key, double seconds) {
  std::lock_guard guard(cache_.lock);
  cache_.retryDelay[key] = seconds;
}

void MatchedRasterCacheTestPeek::touch(const Key& key) {
  std::lock_guard guard(cache_.lock);
  cache_.ledger.touch(key);
}

void MatchedRasterCacheTestPeek::remove(const Key& key) {
  std::lock_guard guard(cache_.lock);
  cache_.ledger.remove(key);
  cache_.dropEntriesLocked({key});
}

void MatchedRasterCacheTestPeek::bumpRevision(const core::Uuid& page) {
  std::lock_guard guard(cache_.lock);
  cache_.dropEntriesLocked(cache_.ledger.bumpRevision(page));
}

void MatchedRasterCacheTestPeek::forget(const core::Uuid& page) {
  std::lock_guard guard(cache_.lock);
  cache_.dropEntriesLocked(cache_.ledger.forget(page));
}

}  // namespace rastercache
