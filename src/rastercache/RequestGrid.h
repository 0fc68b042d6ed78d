#pragma once
// What a page request reads of the page's device pixel grid on screen and of the cells of its strip plan.
// The caller fills them from the rasteriser's device grid; the strip plan is handed to the cache when it is
// made, so that tests can plan cells of their own.

#include <functional>
#include <vector>

#include "platform/gfx/Rect.h"

namespace rastercache {

struct RequestGrid {
  int pixelWidth = 0;  // whole device pixels
  int pixelHeight = 0;
  int phaseX = 0;  // fractional device origin in thousandths, 0 to 999
  int phaseY = 0;
  double pixelsPerPoint = 1;
  gfx::Rect renderBounds;  // the page region a whole-page raster covers, page space
};

// Frame edges a raster touches: top 1, bottom 2, left 4, right 8.
constexpr int kAllFrameEdges = 15;

// One cell of a large page's strip plan.
struct PlanCell {
  int tileX = 0;
  int tileY = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  gfx::Rect renderBounds;  // page space
  int edges = 0;           // frame edges the cell touches
};

// The cells covering the visible part of the page, in plan order.
using StripPlan =
    std::function<std::vector<PlanCell>(const RequestGrid& grid, const gfx::Rect& pageBounds, const gfx::Rect& visible)>;

}  // namespace rastercache
