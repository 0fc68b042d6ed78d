#pragma once
// A pixel map a context can draw into: 8 bits per component, alpha last and premultiplied, rows top first.
// It either owns its pixels or wraps memory owned by the caller.

#include <cstdint>

#include <QImage>

#include "platform/gfx/Rgba.h"
#include "platform/mupdf/Handles.h"

namespace gfx {

// The order of a pixel's four bytes in memory.
enum class PixelOrder {
  rgba,  // red, green, blue, alpha
  bgra,  // blue, green, red, alpha: Qt's own 32-bit pixels on little-endian machines, painted as they are
};

class Pixmap {
 public:
  // New pixels, all transparent.
  Pixmap(int width, int height, PixelOrder order = PixelOrder::rgba);
  // New pixels, all `background` at full alpha, that stay opaque (see restoreFullAlpha()); image() says so, and
  // Qt then copies them to the screen without blending.
  static Pixmap opaque(int width, int height, const Rgba& background = Rgba::white(),
                       PixelOrder order = PixelOrder::bgra);
  // Wraps `samples` (width x height pixels, `stride` bytes a row), which must outlive the pixmap and
  // every context drawing into it.
  static Pixmap wrap(std::uint8_t* samples, int width, int height, int stride, PixelOrder order = PixelOrder::rgba);

  int width() const;
  int height() const;
  int stride() const;
  std::uint8_t* samples() const;
  PixelOrder order() const { return order_; }
  bool isOpaque() const { return opaque_; }
  fz_pixmap* get() const { return pixmap_.get(); }

  // Sets every pixel (premultiplied from the colour; at full alpha in an opaque pixmap).
  void fill(const Rgba& color);
  // Sets every alpha byte to full. Over an opaque backdrop MuPDF's blending of groups, soft masks and images
  // can leave alpha one short of full, so a context drawing into an opaque pixmap calls this when it finishes.
  void restoreFullAlpha();
  // The pixels as a QImage without copying; the image keeps them alive. RGBA8888 or, for bgra,
  // ARGB32, premultiplied; opaque pixmaps give RGBX8888 and RGB32.
  QImage image() const;

 private:
  Pixmap(mupdf::PixmapRef pixmap, PixelOrder order, bool opaque)
      : pixmap_(std::move(pixmap)), order_(order), opaque_(opaque) {}
  mupdf::PixmapRef pixmap_;
  PixelOrder order_ = PixelOrder::rgba;
  bool opaque_ = false;
};

}  // namespace gfx
