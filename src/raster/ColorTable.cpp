#include "raster/ColorTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/ParallelFor.h"
#include "raster/ChannelSpreads.h"
#include "raster/PassCopy.h"
#include "raster/WhiteRuns.h"

namespace raster {

ColorGridPosition colorGridIndex(std::uint8_t channel) {
  const double x = channel / 255.0 * 16;
  const int cell = static_cast<int>(std::floor(x));
  if (cell > 15) return {15, 1.0};
  return {cell, x - cell};
}

Rgb interpolateColorTable(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          const std::array<std::uint8_t, kColorTableBytes>& table) {
  const auto [r, fr] = colorGridIndex(red);
  const auto [g, fg] = colorGridIndex(green);
  const auto [b, fb] = colorGridIndex(blue);
  const auto at = [&](int ri, int gi, int bi, int channel) {
    return static_cast<double>(table[((ri * kColorGridPoints + gi) * kColorGridPoints + bi) * 3 + channel]);
  };
  std::uint8_t out[3];
  for (int channel = 0; channel < 3; ++channel) {
    // The order of the sum is part of the result: it decides the rounding of values on a half.
    double sum = 0;
    for (int step = 0; step < 2; ++step) {
      const int ri = r + step;
      const double wr = step == 0 ? 1 - fr : fr;
      sum += at(ri, g, b, channel) * (wr * (1 - fg)) * (1 - fb);
      sum += at(ri, g, b + 1, channel) * (wr * (1 - fg)) * fb;
      sum += at(ri, g + 1, b, channel) * (wr * fg) * (1 - fb);
      sum += at(ri, g + 1, b + 1, channel) * (wr * fg) * fb;
    }
    out[channel] = static_cast<std::uint8_t>(std::clamp(std::round(sum), 0.0, 255.0));
  }
  return {out[0], out[1], out[2]};
}

namespace {

// Maps the pixel through the table when it is coloured; a grey or white one stays as it is.
void mapIfColoured(std::uint8_t* pixel) {
  if (channelSpread(pixel) <= kColorTableMaxGreySpread) return;
  const Rgb mapped = interpolateColorTable(pixel[0], pixel[1], pixel[2]);
  pixel[0] = mapped.red;
  pixel[1] = mapped.green;
  pixel[2] = mapped.blue;
}

// Maps the coloured pixels from `pixel` to `end` through the table; grey and white ones stay as they are.
void mapColouredPixels(std::uint8_t* pixel, std::uint8_t* const end) {
  // Paper and text, most of a page, are grey: four such pixels at a time are passed over.
  for (; end - pixel >= 16; pixel += 16) {
    if (isWhiteRun(pixel) || !anyLane(channelSpreads(pixel) > kColorTableMaxGreySpread)) continue;
    for (int k = 0; k < 4; ++k) mapIfColoured(pixel + 4 * k);
  }
  for (; pixel < end; pixel += 4) mapIfColoured(pixel);
}

}  // namespace

std::optional<RasterImage> applyColorTable(const RasterImage& image, int workers) {
  return applyColorTable(RasterImage(image), workers);
}

std::optional<RasterImage> applyColorTable(RasterImage&& image, int workers) {
  if (image.width() <= 1 || image.height() <= 1) return std::nullopt;
  std::optional<PassCopy> copy = PassCopy::of(std::move(image));
  if (!copy) return std::nullopt;
  // Each pixel is mapped on its own: every worker takes a stretch of whole rows.
  const std::int64_t height = copy->height();
  const auto rowBytes = static_cast<std::size_t>(copy->width()) * 4;
  const std::int64_t parts = std::clamp<std::int64_t>(workers, 1, height);
  core::parallelFor(static_cast<std::size_t>(parts), [&](std::size_t part) {
    const auto index = static_cast<std::int64_t>(part);
    std::uint8_t* const rows = copy->pixels();
    mapColouredPixels(rows + static_cast<std::size_t>(height * index / parts) * rowBytes,
                      rows + static_cast<std::size_t>(height * (index + 1) / parts) * rowBytes);
  });
  return std::move(*copy).wrap();
}

}  // namespace raster
