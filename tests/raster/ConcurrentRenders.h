#pragma once
// Renders of one page running on several threads at once must each give the image one render gives alone.

#include "raster/PageRasterizer.h"

namespace rastertest {

// Four renders on four threads, each expected to equal the reference byte for byte.
void expectConcurrentRendersEqual(const raster::RasterPageSnapshot& snapshot,
                                  const raster::PageRasterizer::RenderRequest& request,
                                  const raster::PageRasterizer::RenderTuning& tuning,
                                  const raster::RasterImage& reference);

}  // namespace rastertest
