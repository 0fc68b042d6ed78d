#pragma once
// An RGBA pixel map a context can draw into: 8 bits per component, red first, alpha last and premultiplied,
// rows top first. It either owns its pixels or wraps memory owned by the caller.

#include <cstdint>

#include <QImage>

#include "platform/gfx/Rgba.h"
#include "platform/mupdf/Handles.h"

namespace gfx {

class Pixmap {
 public:
  // New pixels, all transparent.
  Pixmap(int width, int height);
  // Wraps `samples` (width x height pixels, `stride` bytes a row), which must outlive the pixmap and
  // every context drawing into it.
  static Pixmap wrap(std::uint8_t* samples, int width, int height, int stride);

  int width() const;
  int height() const;
  int stride() const;
  std::uint8_t* samples() const;
  fz_pixmap* get() const { return pixmap_.get(); }

  // Sets every pixel (premultiplied from the colour).
  void fill(const Rgba& color);
  // The pixels as a QImage (RGBA8888, premultiplied) without copying; the image keeps them alive.
  QImage image() const;

 private:
  explicit Pixmap(mupdf::PixmapRef pixmap) : pixmap_(std::move(pixmap)) {}
  mupdf::PixmapRef pixmap_;
};

}  // namespace gfx
