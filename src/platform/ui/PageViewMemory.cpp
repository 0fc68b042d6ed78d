// The page view's memory: what pages that are out of sight hold goes after a while without input, and at
// once when the system is short of memory.

#include <algorithm>

#include "platform/core/MemoryFigures.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "platform/ui/ReaderCopies.h"

namespace ui {

void PageView::restartIdleTimer() { idleTimer_.start(); }

core::MemoryPressureSource* PageView::sharedMemoryPressureSource() {
  // One watch of the system's pressure for every view; made on the main thread, kept to the end.
  static core::MemoryPressureSource* const source = new core::MemoryPressureSource(core::MemoryPressureSource::Watch::system);
  return source;
}

void PageView::setMemoryPressureSource(core::MemoryPressureSource* source) {
  if (source == pressure_) return;
  if (pressure_) {
    disconnect(pressure_, nullptr, this, nullptr);
  }
  pressure_ = source;
  if (pressure_) connect(pressure_, &core::MemoryPressureSource::pressure, this, [this] { releaseHiddenPages(); });
}

std::unordered_set<core::Uuid> PageView::visibleAndNeighbours(bool neighbours) const {
  std::unordered_set<core::Uuid> keep;
  int first = -1, last = -1;
  for (const auto& page : visiblePages()) {
    const int index = indexOf(*page);
    if (index < 0) continue;
    first = first < 0 ? index : std::min(first, index);
    last = std::max(last, index);
  }
  if (first < 0) return keep;
  const int from = neighbours ? std::max(0, first - 1) : first;
  const int to = neighbours ? std::min(pageCount() - 1, last + 1) : last;
  for (int i = from; i <= to; ++i) keep.insert(slots_[size_t(i)].id);
  return keep;
}

void PageView::releaseHiddenPages() {
  const std::unordered_set<core::Uuid> keep = visibleAndNeighbours(true);
  backings_.keepOnly(keep);
  displayLists_.keepOnly(keep);
  if (readers_) readers_->keepContentsOnly(keep);
  // Freed images and lists go back to the system rather than staying in the heap's free lists.
  core::MemoryFigures::system().relieve();
}

}  // namespace ui
