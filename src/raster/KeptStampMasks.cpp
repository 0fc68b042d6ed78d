#include "raster/KeptStampMasks.h"

#include <algorithm>
#include <cmath>

namespace raster::UnhintedCoverage {
namespace {

// Two stamps have the same shape when every point lies this close (pixels) to the same place in its box.
constexpr double kSamePlace = 1e-7;

}  // namespace

bool sameShape(const StampShape& a, const StampShape& b) {
  return a.hash == b.hash && a.w == b.w && a.h == b.h && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
         a.verbs == b.verbs && a.points.size() == b.points.size() &&
         std::equal(a.points.begin(), a.points.end(), b.points.begin(),
                    [](double p, double q) { return std::abs(p - q) <= kSamePlace; });
}

std::shared_ptr<const SharedStampMask> KeptStampMasks::find(const StampShape& shape) {
  std::lock_guard lock(mutex_);
  const auto [first, last] = byHash_.equal_range(shape.hash);
  for (auto it = first; it != last; ++it) {
    if (sameShape(shape, it->second.mask->shape)) {
      it->second.lastUse = ++uses_;
      return it->second.mask;
    }
  }
  return nullptr;
}

void KeptStampMasks::keep(std::shared_ptr<const SharedStampMask> mask) {
  std::lock_guard lock(mutex_);
  if (mask->bytes > budget_) return;
  // Another paint may have kept the shape meanwhile.
  const auto [first, last] = byHash_.equal_range(mask->shape.hash);
  const auto same = [&](const auto& kept) { return sameShape(mask->shape, kept.second.mask->shape); };
  if (std::any_of(first, last, same)) return;
  while (held_ + mask->bytes > budget_) {
    const auto oldest = std::min_element(byHash_.begin(), byHash_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    held_ -= oldest->second.mask->bytes;
    byHash_.erase(oldest);
  }
  held_ += mask->bytes;
  const std::uint64_t hash = mask->shape.hash;
  byHash_.emplace(hash, Kept{std::move(mask), ++uses_});
}

std::int64_t KeptStampMasks::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

KeptStampMasks& KeptStampMasks::ofProcess() {
  // Never destroyed: a render may still be running while the program exits.
  static KeptStampMasks& kept = *new KeptStampMasks;
  return kept;
}

}  // namespace raster::UnhintedCoverage
