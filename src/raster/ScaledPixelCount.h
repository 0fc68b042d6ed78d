// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The corrective passes state their lengths in pixels at 2 pixels per point; this converts one to the pixels
// of a render at `scale` pixels per point, halves rounded away from zero, never below 1 pixel.

#include <cstdint>

namespace raster {

std::int64_t scaledPixelCount(std::int64_t length, double scale);

}  // namespace raster
