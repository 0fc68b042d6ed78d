// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Setting a run of one-byte samples to one value, as fills and glyph stamps paint their spans.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace raster::PageRasterizer {

using SixteenBytes = std::uint8_t __attribute__((vector_size(16)));

// Stores the bytes of `value` at `at`, unaligned.
template <class Bytes>
inline void storeUnaligned(std::uint8_t* at, Bytes value) {
  std::memcpy(at, &value, sizeof value);
}

// Sets `count` bytes from `at` to `value`. Spans of 8 to 32 samples, the most common in glyph rows, take the
// same four stores of eight whatever their length, the later ones drawn back to end with the span: a test of
// the length among them would be mispredicted. Longer spans take stores of sixteen, shorter a few more tests.
inline void fillSpan(std::uint8_t* at, std::size_t count, std::uint8_t value) {
  if (count - 8 <= 24) {  // unsigned: a shorter span wraps past 24
    const std::uint64_t eight = value * 0x0101010101010101u;
    const std::size_t last = count - 8;
    storeUnaligned(at, eight);
    storeUnaligned(at + std::min<std::size_t>(8, last), eight);
    storeUnaligned(at + std::min<std::size_t>(16, last), eight);
    storeUnaligned(at + last, eight);
    return;
  }
  if (count > 32) {
    if (count > 64) {
      std::memset(at, value, count);
      return;
    }
    const SixteenBytes sixteen = SixteenBytes{} + value;
    storeUnaligned(at, sixteen);
    storeUnaligned(at + 16, sixteen);
    storeUnaligned(at + count - 32, sixteen);
    storeUnaligned(at + count - 16, sixteen);
    return;
  }
  if (count >= 4) {
    const std::uint32_t four = value * 0x01010101u;
    storeUnaligned(at, four);
    storeUnaligned(at + count - 4, four);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) at[i] = value;
}
}  // namespace raster::PageRasterizer
