#pragma once
// The strip plan the cache cuts a large page into: by default the rasteriser's visible device pieces; tests
// hand in plans of their own.

#include <functional>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/RasterScale.h"
#include "raster/VisibleDeviceRaster.h"

namespace rastercache {

// The pieces covering the visible part of the page (page space), in plan order.
using StripPlan = std::function<std::vector<raster::VisibleDeviceRaster::Piece>(
    const raster::RasterScale::DeviceGrid& grid, const gfx::Rect& pageBounds, const gfx::Rect& visible)>;

}  // namespace rastercache
