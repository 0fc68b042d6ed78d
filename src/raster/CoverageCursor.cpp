/*
 * Hands out a render's rows as consecutive bands under one mutex, so no two workers get the same
 * rows.
 */
#include "raster/CoverageCursor.h"

#include <algorithm>

namespace raster::PageRasterizer {

std::optional<BandClaim> CoverageCursor::claim(std::int64_t bandRows, std::int64_t height) {
  std::lock_guard guard(lock_);
  if (failed_ || next_ >= height) return std::nullopt;
  const BandClaim band{next_, std::min(next_ + bandRows, height)};
  // May pass height: 10 rows in bands of 4 end with 8 to 10 and next_ at 12.
  next_ += bandRows;
  ++bands_;
  return band;
}

void CoverageCursor::fail() {
  std::lock_guard guard(lock_);
  failed_ = true;
}

bool CoverageCursor::failed() const {
  std::lock_guard guard(lock_);
  return failed_;
}

std::int64_t CoverageCursor::bands() const {
  std::lock_guard guard(lock_);
  return bands_;
}

}  // namespace raster::PageRasterizer
