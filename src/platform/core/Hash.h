#pragma once
// A byte hash with a fixed definition, for names that must not change between builds or standard libraries
// (font files written to disk are named after it), and the step that combines hashes of several values.

#include <cstdint>

#include "platform/core/Bytes.h"

namespace core {

// MurmurHash64A in the form libstdc++ uses for its string hash: 8-byte blocks read little-endian, the
// 1 to 7 tail bytes read as one little-endian number, and seed 0xc70f6907.
std::uint64_t murmurHash64A(ByteView bytes, std::uint64_t seed = 0xc70f6907);

// Folds one more value into a running hash of several (the usual golden-ratio combine), for in-memory keys.
inline void combineHash(std::uint64_t& hash, std::uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
}

}  // namespace core
