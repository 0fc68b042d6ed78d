#pragma once
// What the cache asks of the page rasteriser: a render of a snapshot, the display copy it stores, and giving
// back the rasteriser's scratch buffer. One interface so that tests can hand in a renderer that sleeps,
// fails or returns the wrong size, and the benchmark a plain page drawing.

#include <memory>
#include <optional>

#include "platform/gfx/Rect.h"
#include "raster/CancelFlag.h"
#include "raster/FrameEdges.h"
#include "raster/RasterImage.h"
#include "raster/RasterSnapshots.h"

namespace rastercache {

struct RenderCall {
  std::shared_ptr<const raster::RasterPageSnapshot> snapshot;
  gfx::Rect renderBounds;  // what the bitmap covers, page space
  int pixelWidth = 0;
  int pixelHeight = 0;
  double dotsPerInch = 72;
  raster::FrameEdgeCoverage::Edges edges = raster::FrameEdgeCoverage::Edges::all();
  bool allowWorkerDocument = true;
  bool thumbnail = false;  // a thumbnail store's render
  const raster::CancelFlag* flag = nullptr;  // polled between steps; never null
};

class PageRenderer {
 public:
  virtual ~PageRenderer() = default;
  // The raster queue. Nothing when the render failed or was cancelled.
  virtual std::optional<raster::RasterImage> renderPage(const RenderCall& call) = 0;
  // The main thread. The image in screen order over pixels of its own.
  virtual raster::RasterImage displayCopy(const raster::RasterImage& image);
  // The main thread. Frees the rasteriser's cached scratch buffer.
  virtual void releaseScratch();
};

}  // namespace rastercache
