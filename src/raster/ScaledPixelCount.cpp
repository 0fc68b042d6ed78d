#include "raster/ScaledPixelCount.h"

#include <algorithm>
#include <cmath>

#include "raster/DeviceRounding.h"

namespace raster {

std::int64_t scaledPixelCount(std::int64_t length, double scale) {
  const double s = scale * 0.5;
  // Within a thousandth of the stated scale a length stays as written, so 2x renders match exactly.
  if (std::abs(s - 1) <= 0.001) return length;
  // A scale that is not a number or that overflows gives the smallest length a pass can use.
  return std::max<std::int64_t>(1, roundedPixels(static_cast<double>(length) * s).value_or(1));
}

}  // namespace raster
