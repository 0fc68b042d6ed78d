#include "raster/HeldMemoryFigures.h"

namespace raster {

std::optional<std::int64_t> HeldMemoryFigures::footprint() const {
  if (!footprint_) footprint_ = source_.footprint();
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

void HeldMemoryFigures::renew() {
  footprint_.reset();
  heap_.reset();
  purgeable_.reset();
}

}  // namespace raster
