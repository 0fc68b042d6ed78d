/*
 * Holds three memory readings, each in an optional that stays empty until asked for. Renewing
 * empties them; the cheaper checks compare a heap figure or pixel mark with a fresh one to decide
 * whether the footprint may stay.
 */
#include "raster/HeldMemoryFigures.h"

namespace raster {

// An empty answer is held too, so a source without a footprint is not asked again until renewal.
std::optional<std::int64_t> HeldMemoryFigures::footprint() const {
  if (!footprint_) {
    // Taken first: pixel memory that changes while the footprint is read makes the next mark differ.
    pixelsAtFootprint_ = RasterOwnedImage::pixelMemoryMark();
    footprint_ = source_.footprint();
  }
  return *footprint_;
}

core::MallocUsage HeldMemoryFigures::mallocUsage() const {
  if (!heap_) heap_ = source_.mallocUsage();
  return *heap_;
}

std::optional<core::MallocUsage> HeldMemoryFigures::purgeable() const {
  if (!purgeable_) purgeable_ = source_.purgeable();
  return *purgeable_;
}

std::int64_t HeldMemoryFigures::relieve() {
  const std::int64_t given = source_.relieve();
  renew();
  return given;
}

bool HeldMemoryFigures::renewAfterFreeing() {
  const std::optional<core::MallocUsage> before = heap_;
  heap_ = source_.mallocUsage();
  purgeable_.reset();
  if (before && before->allocated == heap_->allocated) return true;
  footprint_.reset();
  return false;
}

bool HeldMemoryFigures::renewUnlessUnchanged() {
  // The mark means nothing until a footprint has been read, so footprint_ is tested first.
  if (footprint_ && pixelsAtFootprint_ == RasterOwnedImage::pixelMemoryMark()) return renewAfterFreeing();
  renew();
  return false;
}

void HeldMemoryFigures::renew() {
  footprint_.reset();
  heap_.reset();
  purgeable_.reset();
}

}  // namespace raster
