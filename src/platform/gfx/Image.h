#pragma once
// An image to draw: MuPDF's fz_image, made from a QImage or from encoded bytes (PNG, JPEG, ...).

#include <cstdint>
#include <span>

#include <QImage>

#include "platform/mupdf/Handles.h"

namespace gfx {

class Image {
 public:
  // Copies the pixels. Opaque images carry no alpha channel, so PDF output gets no soft mask for them.
  static Image fromQImage(const QImage& image);
  // Decodes lazily from the bytes of an image file; throws mupdf::Error when the format is unknown.
  static Image fromBytes(std::span<const std::uint8_t> bytes);
  static Image adopt(mupdf::ImageRef image) { return Image(std::move(image)); }

  int width() const;
  int height() const;
  fz_image* get() const { return image_.get(); }

 private:
  explicit Image(mupdf::ImageRef image) : image_(std::move(image)) {}
  mupdf::ImageRef image_;
};

}  // namespace gfx
