#pragma once
// The bookkeeping behind the raster cache: which rasters are held, what each costs in bytes, which was used
// least recently, and two counters that make keys stale instead of searched for (the cache generation and a
// revision per page). It holds no images: callers drop the image (and retry entries) of every key it lets go.
//
// Not thread-safe: the cache calls every operation under its lock. Each operation is a linear walk of
// `order`; no index is kept, the cache holds a few dozen rasters.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rastercache {

template <class PageId>
struct RasterCacheLedger {
  struct Key {
    PageId page{};
    std::uint64_t generation = 0;
    std::uint64_t revision = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int phaseX = 0;  // fractional device origin in thousandths, 0 to 999
    int phaseY = 0;
    int tileX = -1;  // strip-plan cell; -1 for a whole page
    int tileY = -1;
    int displayBox = 0;  // media 0, crop 1, bleed 2, trim 3, art 4

    bool isWholePage() const { return tileX == -1 && tileY == -1; }
    friend bool operator==(const Key&, const Key&) = default;
  };

  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      std::size_t seed = std::hash<PageId>{}(key.page);
      const auto mix = [&seed](std::uint64_t value) {
        seed ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
      };
      mix(key.generation);
      mix(key.revision);
      for (int value : {key.pixelWidth, key.pixelHeight, key.phaseX, key.phaseY, key.tileX, key.tileY,
                        key.displayBox})
        mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
      return seed;
    }
  };

  std::int64_t budget = 0;
  std::int64_t total = 0;  // sum of `cost`
  std::uint64_t generation = 0;
  std::vector<Key> order;  // least recently used first
  std::unordered_map<Key, std::int64_t, KeyHash> cost;
  std::unordered_map<PageId, std::uint64_t> revision;  // absent = 0

  explicit RasterCacheLedger(std::int64_t budgetBytes = 0) : budget(budgetBytes) {}

  std::uint64_t revisionOf(const PageId& page) const {
    const auto found = revision.find(page);
    return found == revision.end() ? 0 : found->second;
  }

  // Marks a held key most recently used; nothing for a key that is not held.
  void touch(const Key& key) {
    if (!cost.contains(key)) return;
    eraseFromOrder(key);
    order.push_back(key);
  }

  // Charges the key (at least 1 byte) as the newest, then evicts oldest first, sparing the inserted and the
  // kept key, until the total fits the budget. Returns the keys let go, in that order.
  std::vector<Key> insert(const Key& key, std::int64_t bytes, const std::optional<Key>& kept) {
    if (const auto held = cost.find(key); held != cost.end()) {
      total -= held->second;
      eraseFromOrder(key);
    }
    const std::int64_t charge = std::max<std::int64_t>(bytes, 1);
    cost[key] = charge;
    total += charge;
    order.push_back(key);

    std::vector<Key> evicted;
    evictOldestAbove(budget, [&](const Key& candidate) { return candidate == key || (kept && candidate == *kept); },
                     evicted);
    // Only the inserted and the kept key are left when the total is still above the budget. The kept key is
    // never let go; the inserted one goes only when it alone exceeds the budget.
    if (total > budget && !(kept && *kept == key) && charge > budget) {
      eraseHeld(key);
      evicted.push_back(key);
    }
    return evicted;
  }

  // Evicts oldest first, sparing the kept key, until `bytes` more would fit the budget or only the kept key is
  // left: room made before a raster is rendered rather than after it is stored, so that the raster being
  // rendered and the ones held never exceed the budget together. Returns the keys let go, in that order.
  std::vector<Key> makeRoom(std::int64_t bytes, const std::optional<Key>& kept) {
    std::vector<Key> evicted;
    evictOldestAbove(budget - bytes, [&](const Key& candidate) { return kept && candidate == *kept; }, evicted);
    return evicted;
  }

  // Evicts oldest first until the total is at most `limit`, but never the newest key. Returns the keys let go,
  // oldest first.
  std::vector<Key> trim(std::int64_t limit) {
    std::vector<Key> evicted;
    if (limit >= total) return evicted;
    while (order.size() >= 2) {
      const Key gone = order.front();
      order.erase(order.begin());
      if (const auto held = cost.find(gone); held != cost.end()) {
        total -= held->second;
        cost.erase(held);
      }
      evicted.push_back(gone);
      if (total <= limit) break;
    }
    return evicted;
  }

  // The cost removed; 0 when the key was not held.
  std::int64_t remove(const Key& key) {
    const auto held = cost.find(key);
    if (held == cost.end()) return 0;
    const std::int64_t removed = held->second;
    eraseHeld(key);
    return removed;
  }

  // Raises the page's revision and lets go of the page's keys of any other revision (all of them). Returns
  // the keys let go.
  std::vector<Key> bumpRevision(const PageId& page) {
    const std::uint64_t next = revisionOf(page) + 1;  // wraps
    revision[page] = next;
    return letGo([&](const Key& key) { return key.page == page && key.revision != next; });
  }

  // Lets go of all the page's keys and its revision, so that its next keys carry revision 0. Returns the keys
  // let go.
  std::vector<Key> forget(const PageId& page) {
    auto gone = letGo([&](const Key& key) { return key.page == page; });
    revision.erase(page);
    return gone;
  }

 private:
  void eraseFromOrder(const Key& key) {
    const auto found = std::find(order.begin(), order.end(), key);
    if (found != order.end()) order.erase(found);
  }

  void eraseHeld(const Key& key) {
    total -= cost[key];
    cost.erase(key);
    eraseFromOrder(key);
  }

  // Evicts the oldest keys that are not spared while the total is above `limit`; stops early when only spared
  // keys are left.
  template <class Spared>
  void evictOldestAbove(std::int64_t limit, Spared spared, std::vector<Key>& evicted) {
    while (total > limit) {
      const auto victim = std::find_if(order.begin(), order.end(), [&](const Key& key) { return !spared(key); });
      if (victim == order.end()) return;
      const Key gone = *victim;
      order.erase(victim);
      total -= cost[gone];
      cost.erase(gone);
      evicted.push_back(gone);
    }
  }

  template <class Predicate>
  std::vector<Key> letGo(Predicate matches) {
    std::vector<Key> gone;
    for (const Key& key : order) {
      if (!matches(key)) continue;
      if (const auto held = cost.find(key); held != cost.end()) {
        total -= held->second;
        cost.erase(held);
      }
      gone.push_back(key);
    }
    std::erase_if(order, matches);
    return gone;
  }
};

}  // namespace rastercache
