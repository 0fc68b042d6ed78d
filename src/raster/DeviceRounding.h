// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Rounding of device coordinates: halves away from zero, and nothing for a value that is not finite or does
// not fit 64 bits, so a wild transform gives no grid instead of undefined arithmetic.

#include <cmath>
#include <cstdint>
#include <optional>

namespace raster {

inline std::optional<std::int64_t> roundedPixels(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::round(value);
  // 2^63 is exactly representable; anything at or beyond it (either sign) does not fit.
  if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

// `value` moved onto the image's pixel grid anchored at `origin` (the render rectangle's corner), halves
// away from zero; unchanged without a positive scale.
inline double snappedToPixelGrid(double value, double origin, double pixelsPerPoint) {
  if (!(pixelsPerPoint > 0)) return value;
  return origin + std::round((value - origin) * pixelsPerPoint) / pixelsPerPoint;
}

}  // namespace raster
