// Decoded pixels as a deflated image XObject: grey when every pixel is grey, a soft mask when some pixel is
// not opaque, and the PNG predictors when they make the data smaller (photographs and scans mostly; flat
// drawings can deflate better without).

#include <cstdlib>
#include <stdexcept>

#include "platform/core/Zlib.h"
#include "platform/pdf/ImageXObject.h"

namespace pdf {
namespace {

enum RowFilter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

std::uint8_t paethPredictor(int left, int above, int aboveLeft) {
  const int estimate = left + above - aboveLeft;
  const int toLeft = std::abs(estimate - left), toAbove = std::abs(estimate - above),
            toAboveLeft = std::abs(estimate - aboveLeft);
  if (toLeft <= toAbove && toLeft <= toAboveLeft) return std::uint8_t(left);
  if (toAbove <= toAboveLeft) return std::uint8_t(above);
  return std::uint8_t(aboveLeft);
}

void filterRow(RowFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes,
               std::size_t bpp, std::uint8_t* out) {
  for (std::size_t i = 0; i < rowBytes; ++i) {
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int up = above ? above[i] : 0;
    const int upLeft = above && i >= bpp ? above[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case none: predicted = 0; break;
      case sub: predicted = left; break;
      case RowFilter::up: predicted = up; break;
      case average: predicted = (left + up) / 2; break;
      case paeth: predicted = paethPredictor(left, up, upLeft); break;
    }
    out[i] = std::uint8_t(row[i] - predicted);
  }
}

// The cost PNG encoders compare filters by: the bytes read as signed, summed as magnitudes.
std::uint64_t cost(const std::uint8_t* filtered, std::size_t length) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += std::uint64_t(std::abs(int(std::int8_t(filtered[i]))));
  return sum;
}

core::Bytes deflated(core::ByteView data) {
  // Deflate never grows data by more than a few bytes per 16 KB block.
  std::optional<core::Bytes> packed = core::deflate(data, data.size() + data.size() / 1000 + 1024);
  if (!packed) throw std::runtime_error("the image could not be compressed");
  return std::move(*packed);
}

// The samples deflated, with or without predictors, whichever is smaller.
void compress(ImageXObject& image, core::ByteView rows, std::size_t rowBytes) {
  core::Bytes plain = deflated(rows);
  const std::size_t bpp = std::max<std::size_t>(1, std::size_t(image.colors) * std::size_t(image.bitsPerComponent) / 8);
  core::Bytes predicted = deflated(pngFilteredRows(rows, rowBytes, bpp));
  image.pngPredictors = predicted.size() < plain.size();
  image.data = image.pngPredictors ? std::move(predicted) : std::move(plain);
}

}  // namespace

core::Bytes pngFilteredRows(core::ByteView rows, std::size_t rowBytes, std::size_t bytesPerPixel) {
  if (rowBytes == 0) return {};
  const std::size_t height = rows.size() / rowBytes;
  core::Bytes out(height * (rowBytes + 1));
  core::Bytes trial(rowBytes);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rows.data() + y * rowBytes;
    const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
    std::uint8_t* target = out.data() + y * (rowBytes + 1);
    RowFilter best = none;
    std::uint64_t bestCost = UINT64_MAX;
    for (RowFilter filter : {none, sub, up, average, paeth}) {
      filterRow(filter, row, above, rowBytes, bytesPerPixel, trial.data());
      const std::uint64_t c = cost(trial.data(), rowBytes);
      if (c < bestCost) {
        bestCost = c;
        best = filter;
      }
    }
    target[0] = best;
    filterRow(best, row, above, rowBytes, bytesPerPixel, target + 1);
  }
  return out;
}

ImageXObject deflatedImage(const QImage& source) {
  if (source.isNull()) throw std::runtime_error("the image is empty");
  // Straight (not premultiplied) samples, as PDF images and their soft masks hold them.
  const QImage pixels = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
  const std::size_t width = std::size_t(pixels.width()), height = std::size_t(pixels.height());
  bool allGrey = true, allOpaque = true;
  for (std::size_t y = 0; y < height && (allGrey || allOpaque); ++y) {
    const std::uint8_t* p = pixels.constScanLine(int(y));
    for (std::size_t x = 0; x < width; ++x, p += 4) {
      allGrey = allGrey && p[0] == p[1] && p[1] == p[2];
      allOpaque = allOpaque && p[3] == 0xFF;
    }
  }

  ImageXObject image;
  image.width = pixels.width();
  image.height = pixels.height();
  image.colors = allGrey ? 1 : 3;
  const std::size_t rowBytes = width * std::size_t(image.colors);
  core::Bytes colour(rowBytes * height);
  core::Bytes alpha(allOpaque ? 0 : width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* p = pixels.constScanLine(int(y));
    std::uint8_t* c = colour.data() + y * rowBytes;
    for (std::size_t x = 0; x < width; ++x, p += 4) {
      for (int k = 0; k < image.colors; ++k) *c++ = p[k];
      if (!allOpaque) alpha[y * width + x] = p[3];
    }
  }
  compress(image, colour, rowBytes);
  if (!allOpaque) {
    auto mask = std::make_shared<ImageXObject>();
    mask->width = image.width;
    mask->height = image.height;
    mask->colors = 1;
    compress(*mask, alpha, width);
    image.softMask = std::move(mask);
  }
  return image;
}

}  // namespace pdf
