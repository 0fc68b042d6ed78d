// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// How far apart the red, green and blue of RGBA pixels are (the largest less the smallest), one pixel or four
// at a time: the passes that treat grey pixels apart from coloured ones ask it this way.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace raster {

// The spread of one pixel's red, green and blue, 0 to 255.
inline int channelSpread(const std::uint8_t* pixel) {
  const auto [low, high] = std::minmax({pixel[0], pixel[1], pixel[2]});
  return high - low;
}

// Four 32-bit lanes, one a pixel.
using PixelLanes = std::int32_t __attribute__((vector_size(16)));

// The 16 bytes from `bytes` as four lanes: four RGBA pixels, or sixteen byte marks.
inline PixelLanes lanesAt(const std::uint8_t* bytes) {
  PixelLanes lanes;
  std::memcpy(&lanes, bytes, sizeof lanes);
  return lanes;
}

// The spread of each of the four RGBA pixels from `pixels`, 0 to 255, a lane each.
inline PixelLanes channelSpreads(const std::uint8_t* pixels) {
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  using Words = std::uint32_t __attribute__((vector_size(16)));
  Bytes red;
  std::memcpy(&red, pixels, sizeof red);
  // Each pixel's green and blue brought to its red byte; the other bytes of a lane are dropped at the end.
  const auto shifted = [&](int bits) {
    Words words;
    std::memcpy(&words, &red, sizeof words);
    words >>= bits;
    Bytes bytes;
    std::memcpy(&bytes, &words, sizeof bytes);
    return bytes;
  };
  const Bytes green = shifted(8), blue = shifted(16);
  const Bytes redGreenHigh = red > green ? red : green, redGreenLow = red < green ? red : green;
  const Bytes high = redGreenHigh > blue ? redGreenHigh : blue, low = redGreenLow < blue ? redGreenLow : blue;
  const Bytes spread = high - low;
  PixelLanes lanes;
  std::memcpy(&lanes, &spread, sizeof lanes);
  return lanes & 0xFF;
}

// Whether any of the four lanes is set.
inline bool anyLane(PixelLanes lanes) {
  std::uint64_t half[2];
  std::memcpy(half, &lanes, sizeof half);
  return (half[0] | half[1]) != 0;
}

}  // namespace raster
