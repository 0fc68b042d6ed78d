#pragma once
// The renderer the cache uses in the application: the matched rasteriser.

#include "rastercache/PageRenderer.h"

namespace rastercache {

class MatchedPageRenderer : public PageRenderer {
 public:
  std::optional<raster::RasterImage> renderPage(const RenderCall& call) override;
};

}  // namespace rastercache
