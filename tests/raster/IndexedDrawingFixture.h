#pragma once
// The indexed-colour device over MuPDF's draw device at the centre-of-pixel level, drawing into a window of
// one-byte samples that the test holds: as bands draw indices.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/AntialiasScope.h"
#include "platform/mupdf/Handles.h"
#include "raster/PagePalette.h"

namespace rastertest {

class IndexedDrawing {
 public:
  // `buffer` holds the window's rows from its top row, `stride` bytes a row, and must outlive the drawing;
  // `direct`: the device may write fills of lines into the samples itself.
  IndexedDrawing(std::uint8_t* buffer, std::size_t stride, const fz_irect& window,
                 const raster::PageRasterizer::PagePalette& palette, bool direct);
  IndexedDrawing(const IndexedDrawing&) = delete;
  IndexedDrawing& operator=(const IndexedDrawing&) = delete;

  fz_device* device() const { return device_.get(); }
  // Whether a call was one the palette could not stand for.
  bool missed() const { return missed_; }

 private:
  gfx::AntialiasScope aliased_;  // before the draw device: it takes its rasteriser from the level then
  mupdf::PixmapRef pixmap_;
  mupdf::DeviceRef draw_;
  bool missed_ = false;
  mupdf::DeviceRef device_;
};

}  // namespace rastertest
