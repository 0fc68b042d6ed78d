/*
 * Keeps drawn page images in a map ordered by a counter instead of time: finding or storing a
 * backing stamps it with the next tick, so the smallest stamp is the longest unused. Storing
 * evicts nothing, so the total may pass the budget until trim runs. Marking a page dirty does not
 * count as use.
 */
#include "platform/ui/PageBackingStore.h"

#include <algorithm>

namespace ui {

PageBacking* PageBackingStore::find(const core::Uuid& page) {
  auto found = entries_.find(page);
  if (found == entries_.end()) return nullptr;
  found->second.lastUse = ++clock_;
  return &found->second.backing;
}

PageBacking& PageBackingStore::store(const core::Uuid& page, PageBacking backing) {
  Entry& entry = entries_[page];
  entry.backing = std::move(backing);
  entry.lastUse = ++clock_;
  return entry.backing;
}

void PageBackingStore::markDirty(const core::Uuid& page, const gfx::Rect& userRect) {
  auto found = entries_.find(page);
  if (found != entries_.end()) found->second.backing.dirty.push_back(userRect.standardized());
}

void PageBackingStore::clear() { entries_.clear(); }

void PageBackingStore::keepOnly(const std::unordered_set<core::Uuid>& keep) {
  std::erase_if(entries_, [&](const auto& entry) { return !keep.count(entry.first); });
}

std::size_t PageBackingStore::bytes() const {
  std::size_t total = 0;
  for (const auto& [id, entry] : entries_) total += entry.backing.bytes();
  return total;
}

void PageBackingStore::trim(const std::unordered_set<core::Uuid>& keep) {
  std::size_t total = bytes();
  if (total <= budget_) return;
  std::vector<std::pair<std::uint64_t, core::Uuid>> candidates;
  for (const auto& [id, entry] : entries_)
    if (!keep.count(id)) candidates.emplace_back(entry.lastUse, id);
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [use, id] : candidates) {
    // Stops as soon as the rest fits: with a budget of 96, a total of 120 and candidates of 20, 10
    // and 30, the first two go and 90 remain. Kept pages alone may still exceed the budget.
    if (total <= budget_) break;
    total -= entries_[id].backing.bytes();
    entries_.erase(id);
  }
}

}  // namespace ui
