// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The pixel boxes of the unhinted paint's stamps: each outline's control bounds where its placement puts them,
// grown, rounded outwards with a pixel more each way and clipped to the image.
//
// Placing every point of every stamp only to take its bounds costs as much as all the rest of a stamp's box
// work. A page places each glyph hundreds of times, mostly scaled and moved without turning: then the bounds
// follow from the outline's own extent, worked out once per glyph, up to the last bits of rounding. Such a box
// is used only where those bits cannot move an edge across a whole pixel; every other stamp is placed point by
// point as before, so every box is the one the placed points give.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"
#include "raster/GlyphSampleMask.h"
#include "raster/UnhintedStamp.h"

namespace raster::UnhintedCoverage {

class StampBoxes {
 public:
  // Boxes in the width x height image of the page rectangle `rect` at the given pixels per point, the
  // bounds grown by `growth` points.
  StampBoxes(const gfx::Rect& rect, double scaleX, double scaleY, double growth, std::int64_t width,
             std::int64_t height)
      : rect_(rect), scaleX_(scaleX), scaleY_(scaleY), growth_(growth), width_(width), height_(height) {}

  // Nothing when the stamp paints no pixel of the image.
  std::optional<PixelBox> of(const Stamp& stamp);
  // The box the bounds give (the rule itself, for the tests).
  std::optional<PixelBox> ofBounds(const gfx::Rect& bounds) const;

 private:
  // The least and greatest x and y of an outline's points; `finite` when all of them are (and the outline is
  // not too large for the rounding to stay small).
  struct Extent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool finite = false;
  };
  const Extent& extentOf(const gfx::Path& outline);
  // The box from the outline's extent; nothing when that could differ from the placed points' box.
  std::optional<std::optional<PixelBox>> fromExtent(const Stamp& stamp);

  gfx::Rect rect_;
  double scaleX_, scaleY_, growth_;
  std::int64_t width_, height_;
  // Stamps hold their outlines for the whole paint: an address names one outline throughout.
  std::unordered_map<const gfx::Path*, Extent> extents_;
};

}  // namespace raster::UnhintedCoverage
