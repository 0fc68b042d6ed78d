/*
 * The default display copy and scratch release go to RasterOwnedImage, so a substitute renderer
 * must supply only renderPage.
 */
#include "rastercache/PageRenderer.h"

#include "raster/RasterOwnedImage.h"

namespace rastercache {

raster::RasterImage PageRenderer::displayCopy(const raster::RasterImage& image) {
  return raster::RasterOwnedImage::displayCopy(image);
}

void PageRenderer::releaseScratch() { raster::RasterOwnedImage::releaseScratch(); }

}  // namespace rastercache
