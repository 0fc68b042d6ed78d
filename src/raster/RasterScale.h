#pragma once
// The device pixel grid a page occupies on screen, and drawing a raster onto it one pixel per device pixel.
//
// A matched raster is only drawn where it lands exactly on device pixels: no scaling, no smoothing, no shift.
// deviceGrid works out that grid from the page rectangle and the painter's user-to-device transform; the
// raster cache renders rasters of the grid's size, and drawDeviceAligned puts them back on it. All of this is
// pure apart from the drawing and runs on any thread.

#include <cstdint>
#include <optional>

#include <QPainter>

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"
#include "raster/RasterImage.h"

namespace gfx {
class Context;
}

namespace raster::RasterScale {

struct DeviceGrid {
  std::int64_t pixelWidth = 0;   // device pixels across, 1 to core::limits::kMaxRasterSide
  std::int64_t pixelHeight = 0;  // device pixels down, likewise
  // Fraction of the page's device origin in thousandths of a pixel, 1 to 999; 0 for none, and for a fraction
  // that rounds to 0 or 1,000.
  std::int64_t phaseX = 0;
  std::int64_t phaseY = 0;
  gfx::Rect deviceRect;         // the page's least device corner rounded down, and the pixel size
  double pixelsPerPoint = 0;    // the transform's x scale
  gfx::Rect renderBounds;       // the page-space area that deviceRect covers
  bool flipY = false;           // the transform's y scale is negative: the raster's first row is at minY

  friend bool operator==(const DeviceGrid&, const DeviceGrid&) = default;
};

// The transform a painter maps its user space to device pixels with (its world transform and the device's
// pixel ratio).
gfx::Affine userToDeviceTransform(const QPainter& painter);

// The grid of pageRect (page space, points) under transform (page space to device space). Nothing unless the
// page is more than 1 point each way, the transform is axis-aligned with x and y scales above 0.05 that agree
// within 0.1 %, and the page covers 1 to kMaxRasterSide device pixels each way.
std::optional<DeviceGrid> deviceGrid(const gfx::Rect& pageRect, const gfx::Affine& transform);

// Draws a raster of the grid's exact size onto the grid's device pixels, its first row at the page's top,
// with smoothing off; draws nothing when the sizes differ. The painter's state is left as it was.
void drawDeviceAligned(const RasterImage& image, const DeviceGrid& grid, QPainter& painter);

// The same onto a context whose transform() maps page space to its device pixels (y up, as drawing contexts
// over pixmaps are). The raster's own pixels are drawn, without a copy.
void drawDeviceAligned(const RasterImage& image, const DeviceGrid& grid, gfx::Context& context);
// One strip-plan cell's raster onto its own device rectangle, likewise: nothing unless the raster is exactly
// the rectangle's size rounded to whole pixels.
void drawDeviceAligned(const RasterImage& image, const DeviceGrid& grid, const gfx::Rect& cellDeviceRect,
                       gfx::Context& context);
// An older raster of the page of any size, scaled smoothly over the grid's whole device rectangle.
void drawScaledOverGrid(const RasterImage& image, const DeviceGrid& grid, gfx::Context& context);

// The page-space rectangle of a rectangle in the grid's device space.
gfx::Rect renderBounds(const DeviceGrid& grid, const gfx::Rect& deviceRect);

}  // namespace raster::RasterScale
