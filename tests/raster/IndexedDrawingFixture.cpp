/*
 * Layers the test's buffer, a pixmap over it, MuPDF's draw device and the indexed-colour device in
 * that order, each made from the one before.
 */
#include "raster/IndexedDrawingFixture.h"

#include "platform/mupdf/Guard.h"
#include "raster/BandTarget.h"
#include "raster/CentreSampleFill.h"
#include "raster/IndexedColourDevice.h"

namespace rastertest {

namespace {
constexpr int kPixelCentreLevel = 9;
}

IndexedDrawing::IndexedDrawing(std::uint8_t* buffer, std::size_t stride, const fz_irect& window,
                               const raster::PageRasterizer::PagePalette& palette, bool direct)
    : aliased_(kPixelCentreLevel) {
  using namespace raster::PageRasterizer;
  // The window's top row is passed as the buffer's first row, so row 40 of such a window lands at
  // buffer offset 0.
  pixmap_ = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return newBandPixmap(ctx, buffer, stride, window.y0, window, SampleFormat::indexed);
  }));
  draw_ = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_draw_device(ctx, fz_identity, pixmap_.get()); }));
  device_ = mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    // The device is handed the address of missed_, so the drawing must stay where it is.
    return direct ? newIndexedColourDevice(ctx, draw_.get(), palette, &missed_, centreSampleTarget(ctx, pixmap_.get()))
                  : newIndexedColourDevice(ctx, draw_.get(), palette, &missed_);
  }));
}

}  // namespace rastertest
