/*
 * Passes a cache render call on to the rasteriser, copying its fields into a request and choosing
 * the thumbnail or the page entry point.
 */
#include "rastercache/MatchedPageRenderer.h"

#include "raster/PageRasterizer.h"

namespace rastercache {

std::optional<raster::RasterImage> MatchedPageRenderer::renderPage(const RenderCall& call) {
  // Both pointers are dereferenced below; a call lacking either gives no image, the same answer as
  // a render that yields none.
  if (!call.snapshot || !call.flag) return std::nullopt;
  raster::PageRasterizer::RenderRequest request;
  request.renderRect = call.renderBounds;
  request.pixelWidth = call.pixelWidth;
  request.pixelHeight = call.pixelHeight;
  request.dpi = call.dotsPerInch;
  request.edges = call.edges.rawValue;
  request.allowWorkerDocument = call.allowWorkerDocument;
  request.isThumbnail = call.thumbnail;
  if (call.thumbnail) return raster::PageRasterizer::renderThumbnail(*call.snapshot, request, *call.flag);
  return raster::PageRasterizer::renderPage(*call.snapshot, request, *call.flag);
}

}  // namespace rastercache
