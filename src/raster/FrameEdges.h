#pragma once
// Which edges of the page frame a raster touches: the first row is the page's top, the last its bottom.

#include <cstdint>

namespace raster::FrameEdgeCoverage {

struct Edges {
  std::int64_t rawValue = 0;

  static constexpr Edges top() { return {1}; }
  static constexpr Edges bottom() { return {2}; }
  static constexpr Edges left() { return {4}; }
  static constexpr Edges right() { return {8}; }
  static constexpr Edges all() { return {15}; }

  constexpr bool contains(Edges other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr Edges operator|(Edges other) const { return {rawValue | other.rawValue}; }
  constexpr Edges& operator|=(Edges other) {
    rawValue |= other.rawValue;
    return *this;
  }
  friend constexpr bool operator==(Edges, Edges) = default;
};

}  // namespace raster::FrameEdgeCoverage
