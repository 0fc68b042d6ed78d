/*
 * Folds whole 8-byte blocks into a seeded state, then the tail, then a final mix, with the same
 * result on machines of either byte order.
 */
#include "platform/core/Hash.h"

namespace core {

namespace {

constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;

std::uint64_t littleEndian(const std::uint8_t* p, std::size_t count) {
  std::uint64_t value = 0;
  // Runs from the last byte down, so p[0] ends lowest: bytes 01 02 give 0x0201.
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

std::uint64_t shiftMix(std::uint64_t v) { return v ^ (v >> 47); }

}  // namespace

std::uint64_t murmurHash64A(ByteView bytes, std::uint64_t seed) {
  const std::size_t length = bytes.size();
  // Clears the low three bits: 13 bytes give one block and a 5-byte tail at offset 8.
  const std::size_t whole = length & ~std::size_t{7};
  std::uint64_t hash = seed ^ (length * kMultiplier);
  for (std::size_t at = 0; at < whole; at += 8) {
    hash ^= shiftMix(littleEndian(bytes.data() + at, 8) * kMultiplier) * kMultiplier;
    hash *= kMultiplier;
  }
  if (length & 7) {
    hash ^= littleEndian(bytes.data() + whole, length & 7);
    hash *= kMultiplier;
  }
  hash = shiftMix(hash) * kMultiplier;
  return shiftMix(hash);
}

}  // namespace core
