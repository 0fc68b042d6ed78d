// A PNG's IDAT data is a zlib stream of rows that each start with a PNG filter byte: exactly a /FlateDecode
// stream with /Predictor 15. Such a PNG goes into the PDF as it is stored, at its own size.

#include <cstdint>

#include "platform/core/InputLimits.h"
#include "platform/core/Zlib.h"
#include "platform/pdf/ImageXObject.h"

namespace pdf {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kLastRowFilter = 4;  // Paeth

enum ColorType : std::uint8_t { grey = 0, rgb = 2, palette = 3 };

std::uint32_t bigEndian32(core::ByteView bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
         std::uint32_t(bytes[at + 3]);
}

bool depthAllowed(std::uint8_t colorType, std::uint8_t depth) {
  switch (colorType) {
    case grey:
    case palette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case rgb: return depth == 8;
    default: return false;  // alpha channels are interleaved with the colour: not a PDF image as they stand
  }
}

}  // namespace

std::optional<ImageXObject> storedPng(core::ByteView png) {
  if (png.size() < sizeof kSignature || !std::equal(kSignature, kSignature + sizeof kSignature, png.begin()))
    return std::nullopt;
  ImageXObject image;
  std::uint8_t colorType = 0;
  core::ByteView paletteEntries;
  core::Bytes compressed;
  bool header = false, ended = false, idatSeen = false, idatDone = false;
  std::size_t at = sizeof kSignature;
  while (!ended) {
    if (png.size() - at < 12) return std::nullopt;
    const std::uint32_t length = bigEndian32(png, at);
    if (length > png.size() - at - 12) return std::nullopt;
    const std::string_view type = core::textView(png.subspan(at + 4, 4));
    const core::ByteView data = png.subspan(at + 8, length);
    at += 12 + std::size_t(length);
    if (!header && type != "IHDR") return std::nullopt;
    if (idatSeen && type != "IDAT") idatDone = true;
    if (type == "IHDR") {
      if (header || length != 13) return std::nullopt;
      header = true;
      const std::uint32_t width = bigEndian32(data, 0), height = bigEndian32(data, 4);
      const std::uint8_t depth = data[8];
      colorType = data[9];
      const bool plain = data[10] == 0 && data[11] == 0 && data[12] == 0;  // deflate, PNG filters, not interlaced
      if (!plain || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
          !depthAllowed(colorType, depth))
        return std::nullopt;
      image.width = int(width);
      image.height = int(height);
      image.bitsPerComponent = depth;
      image.colors = colorType == rgb ? 3 : 1;
    } else if (type == "PLTE") {
      if (length == 0 || length % 3 != 0 || length > 3 * 256) return std::nullopt;
      paletteEntries = data;
    } else if (type == "IDAT") {
      if (idatDone) return std::nullopt;
      idatSeen = true;
      compressed.insert(compressed.end(), data.begin(), data.end());
    } else if (type == "tRNS") {
      return std::nullopt;  // transparency: drawn from the decoded pixels with a soft mask instead
    } else if (type == "IEND") {
      ended = true;
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      return std::nullopt;  // a critical chunk this reader does not know
    }
  }
  if (!idatSeen || (colorType == palette && paletteEntries.empty())) return std::nullopt;

  // The rows must be whole and their filters PNG's, or readers would draw something else than Qt shows.
  const std::uint64_t rowBytes =
      (std::uint64_t(image.width) * std::uint64_t(image.colors) * std::uint64_t(image.bitsPerComponent) + 7) / 8;
  const std::uint64_t expected = std::uint64_t(image.height) * (rowBytes + 1);
  if (expected > std::uint64_t(core::limits::kMaxImageSampleBytes)) return std::nullopt;
  const std::optional<core::Bytes> rows = core::inflate(compressed, std::size_t(expected), core::InflateForm::zlibWrapped);
  if (!rows || rows->size() != expected) return std::nullopt;
  for (std::uint64_t row = 0; row < expected; row += rowBytes + 1)
    if ((*rows)[row] > kLastRowFilter) return std::nullopt;

  if (colorType == palette) image.palette.assign(paletteEntries.begin(), paletteEntries.end());
  image.pngPredictors = true;
  image.data = std::move(compressed);
  return image;
}

}  // namespace pdf
