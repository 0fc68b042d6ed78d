#pragma once
// A stand-in for the matched rasteriser: the page drawn by MuPDF as it is, antialiased, from the snapshot's
// reader. For measuring the cache around a renderer of ordinary speed, and as an independent render to
// compare the cache's rasters with.

#include "rastercache/PageRenderer.h"

namespace rastercache {

class PlainPageRenderer : public PageRenderer {
 public:
  std::optional<raster::RasterImage> renderPage(const RenderCall& call) override;
};

}  // namespace rastercache
