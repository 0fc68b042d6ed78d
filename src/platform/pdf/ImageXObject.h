#pragma once
// An image file as the image XObject a page draws, kept compressed: a PNG's own deflated rows go in as they
// are where PDF can read them (its row filters are PDF's PNG predictors), other images are deflated from
// their pixels, with the PNG predictors where they make the data smaller. Grey images stay grey, and
// transparency becomes a soft mask. JPEG is not handled here: it goes in as DCTDecode, as it is.

#include <QImage>

#include <memory>
#include <optional>

#include "platform/core/Bytes.h"

namespace pdf {

struct ImageXObject {
  int width = 0;
  int height = 0;
  int bitsPerComponent = 8;
  int colors = 3;           // samples per pixel: 3 for RGB, 1 for grey or a palette index
  core::Bytes palette;      // RGB triples: an indexed image when not empty
  bool pngPredictors = false;  // the rows start with a PNG filter byte (/Predictor 15)
  core::Bytes data;         // zlib-wrapped deflate data (/FlateDecode)
  std::shared_ptr<const ImageXObject> softMask;  // an 8-bit grey image, when some pixel is not opaque
};

// The PNG's own compressed data, when it is a PNG PDF can take unchanged: not interlaced, at most 8 bits a
// sample, grey, RGB or a palette, without transparency, and rows that inflate to what the header says.
std::optional<ImageXObject> storedPng(core::ByteView png);

// The decoded pixels, deflated (Qt's premultiplied formats are written unpremultiplied).
ImageXObject deflatedImage(const QImage& image);

// The rows with a PNG filter byte each, chosen per row as PNG encoders do (the smallest sum of absolute
// differences); `rowBytes` bytes a row, `bytesPerPixel` (at least 1) between a sample and the one it is
// predicted from.
core::Bytes pngFilteredRows(core::ByteView rows, std::size_t rowBytes, std::size_t bytesPerPixel);

}  // namespace pdf
