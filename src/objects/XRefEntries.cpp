#include "objects/XRefEntries.h"

#include <algorithm>
#include <iterator>

namespace objects {

void XRefEntryMap::add(std::int64_t objectNumber, XRefEntry entry) {
  if (!items_.empty() && items_.back().first >= objectNumber) sorted_ = false;
  items_.emplace_back(objectNumber, entry);
}

void XRefEntryMap::reserveMore(std::size_t count) {
  items_.reserve(items_.size() + count);
}

// Rows usually come in ascending order, so this is a linear check; otherwise a stable sort keeps the
// rows of one number in reading order and the last of them is kept.
void XRefEntryMap::normalise() const {
  if (sorted_) return;
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.first < b.first; });
  std::vector<Item> unique;
  unique.reserve(items_.size());
  for (const auto& item : items_) {
    if (!unique.empty() && unique.back().first == item.first)
      unique.back() = item;
    else
      unique.push_back(item);
  }
  items_ = std::move(unique);
  sorted_ = true;
}

// The oldest section is usually the whole file and the newer ones small updates, so the oldest map is
// kept and each newer one is laid over it, from older to newer, without copying the large one.
XRefEntryMap XRefEntryMap::mergedNewestFirst(std::vector<XRefEntryMap> maps) {
  if (maps.empty()) return {};
  XRefEntryMap merged = std::move(maps.back());
  merged.normalise();
  for (auto newer = maps.rbegin() + 1; newer != maps.rend(); ++newer) merged.overrideWith(*newer);
  return merged;
}

void XRefEntryMap::overrideWith(const XRefEntryMap& newer) {
  const auto byNumber = [](const Item& a, const Item& b) { return a.first < b.first; };
  std::vector<Item> added;
  for (const Item& item : newer.items()) {
    const auto at = std::lower_bound(items_.begin(), items_.end(), item, byNumber);
    if (at != items_.end() && at->first == item.first)
      at->second = item.second;
    else
      added.push_back(item);
  }
  if (added.empty()) return;
  if (items_.empty() || added.front().first > items_.back().first) {
    items_.insert(items_.end(), added.begin(), added.end());
    return;
  }
  std::vector<Item> merged;
  merged.reserve(items_.size() + added.size());
  std::merge(items_.begin(), items_.end(), added.begin(), added.end(), std::back_inserter(merged), byNumber);
  items_ = std::move(merged);
}

const XRefEntry* XRefEntryMap::find(std::int64_t objectNumber) const {
  normalise();
  // Most files number their objects 1, 2, 3 ... without gaps: the row then sits at its number's distance
  // from the first, and a lookup needs no search.
  if (!items_.empty() && objectNumber >= items_.front().first) {
    const auto guess =
        static_cast<std::uint64_t>(objectNumber) - static_cast<std::uint64_t>(items_.front().first);
    if (guess < items_.size() && items_[guess].first == objectNumber) return &items_[guess].second;
  }
  const auto it = std::lower_bound(items_.begin(), items_.end(), objectNumber,
                                   [](const Item& item, std::int64_t number) { return item.first < number; });
  if (it == items_.end() || it->first != objectNumber) return nullptr;
  return &it->second;
}

std::size_t XRefEntryMap::size() const {
  normalise();
  return items_.size();
}

std::int64_t XRefEntryMap::largestObjectNumber() const {
  normalise();
  return items_.empty() ? 0 : items_.back().first;
}


const std::vector<XRefEntryMap::Item>& XRefEntryMap::items() const {
  normalise();
  return items_;
}

}  // namespace objects
