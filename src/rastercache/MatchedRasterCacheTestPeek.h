#pragma once
// FOR TESTS ONLY: no program code includes this. Reads and edits the raster cache's lock-guarded state the
// way the cache's own completion, failure and invalidation steps do, each call under the cache's lock, so
// that tests can set up and check states without a render and without taking the lock themselves.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/core/Uuid.h"
#include "raster/RasterImage.h"
#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

class MatchedRasterCacheTestPeek {
 public:
  using Key = MatchedRasterCache::Key;

  explicit MatchedRasterCacheTestPeek(MatchedRasterCache& cache) : cache_(cache) {}

  // A copy of everything `lock` guards, taken at one moment (image copies share pixels).
  struct State {
    MatchedRasterCache::Ledger ledger;
    std::unordered_map<Key, raster::RasterImage, MatchedRasterCache::KeyHash> images;
    std::unordered_map<Key, double, MatchedRasterCache::KeyHash> retryAt;
    std::unordered_map<Key, double, MatchedRasterCache::KeyHash> retryDelay;
    std::optional<MatchedRasterCache::Serving> serving;
  };
  State state() const;

  // The key the cache builds now for a cell of the page (tiles -1 for the whole page).
  Key currentKey(const core::Uuid& page, int pixelWidth, int pixelHeight, int phaseX, int phaseY, int tileX,
                 int tileY, int displayBox) const;

  // Stores the image under the key as a finished render does: charged `cost` bytes, with the pinned raster
  // spared and whatever the budget lets go dropped. The image need not have the key's size.
  void store(const Key& key, std::int64_t cost, raster::RasterImage image);
  // A failed render's back-off entries.
  void setRetryAt(const Key& key, double uptime);
  void setRetryDelay(const Key& key, double seconds);
  // Ledger steps, with the images and retry entries of the keys they let go dropped.
  void touch(const Key& key);
  void remove(const Key& key);
  void bumpRevision(const core::Uuid& page);
  void forget(const core::Uuid& page);

 private:
  MatchedRasterCache& cache_;
};

}  // namespace rastercache
