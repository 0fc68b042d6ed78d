#pragma once
// The strip plan of a page too large to render whole: the visible part of the page, snapped to a lattice of
// 256 device pixels anchored at the grid's origin, cut into full-width horizontal strips that each stay within
// the pixel budget of one render (core::limits::kMaxStripPixels). Pure; runs on any thread.

#include <cstdint>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/FrameEdges.h"
#include "raster/RasterScale.h"

namespace raster::VisibleDeviceRaster {

// The lattice step of the plan, in device pixels.
inline constexpr std::int64_t latticeStep = 256;

struct Piece {
  std::int64_t tileX = 0;  // offset from the grid's device origin, in device pixels
  std::int64_t tileY = 0;
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  gfx::Rect deviceRect;    // the piece in device space
  gfx::Rect renderBounds;  // the piece in page space
  FrameEdgeCoverage::Edges edges;  // the page edges the piece touches

  friend bool operator==(const Piece&, const Piece&) = default;
};

// The strips that cover the part of pageBounds within visibleRect (both in page space), top of the device
// first. Empty when that part is not more than 1 point each way, when it comes within 24 points of an edge of
// a page large enough to keep such a margin, or when it misses the grid.
std::vector<Piece> pieces(const RasterScale::DeviceGrid& grid, const gfx::Rect& pageBounds,
                          const gfx::Rect& visibleRect);

}  // namespace raster::VisibleDeviceRaster
