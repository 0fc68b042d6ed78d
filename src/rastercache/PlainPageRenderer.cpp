/*
 * Draws one page into a newly allocated BGRA buffer and returns it as an image. Unusable input, a
 * failed allocation, a std::exception while drawing and cancellation all give nullopt. The buffer
 * is raw memory, so each exit after the allocation either frees it or passes it to wrapPixels.
 */
#include "rastercache/PlainPageRenderer.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/PageDrawing.h"
#include "raster/RasterOwnedImage.h"

namespace rastercache {

std::optional<raster::RasterImage> PlainPageRenderer::renderPage(const RenderCall& call) {
  namespace owned = raster::RasterOwnedImage;
  if (!call.snapshot || !call.snapshot->document || !call.snapshot->document->pdf) return std::nullopt;
  if (!call.flag || call.flag->isCancelled()) return std::nullopt;
  const gfx::Rect& bounds = call.renderBounds;
  if (call.pixelWidth <= 0 || call.pixelHeight <= 0 || bounds.width <= 0 || bounds.height <= 0) return std::nullopt;
  const auto byteCount = owned::pixelByteCount(call.pixelWidth, call.pixelHeight);
  if (!byteCount) return std::nullopt;
  std::uint8_t* pixels = owned::allocateBySizeRule(*byteCount);
  if (!pixels) return std::nullopt;
  // 0xff in all four channels is opaque white, the paper for pages that paint no background.
  std::fill_n(pixels, *byteCount, std::uint8_t{0xff});
  try {
    gfx::Pixmap target = gfx::Pixmap::wrap(pixels, call.pixelWidth, call.pixelHeight, call.pixelWidth * 4,
                                           gfx::PixelOrder::bgra);
    gfx::Context context = gfx::Context::forPixmap(target);
    // Page space onto the bitmap: the render bounds fill it, y up as the pixmap's user space is.
    context.scale(call.pixelWidth / bounds.width, call.pixelHeight / bounds.height);
    // Acts on points before the scale does: with bounds.x 10, width 100 and 200 pixels, x 10 lands
    // on 0 and x 110 on 200.
    context.translate(-bounds.x, -bounds.y);
    pdf::drawPage(context, *call.snapshot->document->pdf, static_cast<int>(call.snapshot->pageNumber - 1));
    context.finish();
  } catch (const std::exception&) {
    owned::freePixels(pixels, *byteCount);
    return std::nullopt;
  }
  // The drawing is not given the flag, so a cancel during it takes effect here.
  if (call.flag->isCancelled()) {
    owned::freePixels(pixels, *byteCount);
    return std::nullopt;
  }
  return owned::wrapPixels(pixels, *byteCount, call.pixelWidth, call.pixelHeight, gfx::PixelOrder::bgra);
}

}  // namespace rastercache
