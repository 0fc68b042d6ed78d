// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The stamp masks of past paints, kept for the next: every render of a page of text would otherwise make the
// same few dozen masks again. A mask is found by its stamp's shape (the placed outline in pixels from its box's
// corner) at the same grid scale; a render that takes one tests the rows near the outline itself, as it does
// for a mask shared within one paint. The least recently used go first past the budget. Any thread may ask;
// a kept mask is immutable.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Path.h"
#include "raster/GlyphSampleMask.h"

namespace raster::UnhintedCoverage {

// A placed outline's points in pixels from its box's top-left corner, with the box's size and the grid's scale.
struct StampShape {
  std::vector<gfx::Path::Verb> verbs;
  std::vector<double> points;  // x and y of every point
  std::int64_t w = 0, h = 0;
  double scaleX = 0, scaleY = 0;
  std::uint64_t hash = 0;
};
// Whether two shapes put every point at the same place in their boxes, to well below a sample's rounding.
bool sameShape(const StampShape& a, const StampShape& b);

// A mask made for one stamp, with what another stamp of its shape needs to use it.
struct SharedStampMask {
  StampShape shape;
  PixelBox box;  // the box of the stamp the mask was made for
  GlyphSampleMask mask;
  std::vector<std::int64_t> nearRows;  // sample rows with a sample so close to the outline it could tip
  // The mask's sample rows and its pixel hits by pixel row, handed as they are to a stamp that redoes no row.
  std::vector<const std::uint8_t*> fillRows;
  std::vector<const std::uint8_t*> hitRows;
  std::int64_t bytes = 0;              // counted against the budgets
};

class KeptStampMasks {
 public:
  static constexpr std::int64_t kDefaultBudget = 16 << 20;

  explicit KeptStampMasks(std::int64_t budget = kDefaultBudget) : budget_(budget) {}
  KeptStampMasks(const KeptStampMasks&) = delete;
  KeptStampMasks& operator=(const KeptStampMasks&) = delete;

  // A kept mask of the shape; null when there is none.
  std::shared_ptr<const SharedStampMask> find(const StampShape& shape);
  // Kept unless larger than the whole budget; older masks leave to make room.
  void keep(std::shared_ptr<const SharedStampMask> mask);
  std::int64_t held() const;

  // The store every paint shares.
  static KeptStampMasks& ofProcess();

 private:
  struct Kept {
    std::shared_ptr<const SharedStampMask> mask;
    std::uint64_t lastUse = 0;
  };
  mutable std::mutex mutex_;
  std::unordered_multimap<std::uint64_t, Kept> byHash_;
  std::int64_t budget_;
  std::int64_t held_ = 0;
  std::uint64_t uses_ = 0;
};

}  // namespace raster::UnhintedCoverage
