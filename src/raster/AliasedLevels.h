// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The grey levels of aliased coverage: a pixel with n of 15 dark-sample steps takes level(n), from 255 for
// none down to 2 for all. The frame-edge pass recognises these values as aliased text's own.

#include <cstdint>

namespace raster {

// The levels of int steps, or of each lane of a vector of them.
template <class Steps>
constexpr Steps aliasedCoverageLevels(Steps darkSteps) {
  const Steps product = ((15 - darkSteps) * 253) & 0xFFFF;  // kept to 16 bits, as the reference computes it
  return 2 + (product * 4370 >> 16);
}

constexpr std::uint8_t aliasedCoverageLevel(int darkSteps) {
  return static_cast<std::uint8_t>(aliasedCoverageLevels(darkSteps));
}

static_assert(aliasedCoverageLevel(0) == 255 && aliasedCoverageLevel(8) == 120 && aliasedCoverageLevel(15) == 2);

}  // namespace raster
