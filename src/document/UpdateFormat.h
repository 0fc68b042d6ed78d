#pragma once
// The bytes of one incremental update's pieces: numbers as PDF writes them, one indirect object, and the
// table of new and rewritten objects that a save fills before the update is appended.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Bytes.h"

namespace document {

using core::Bytes;
using core::ByteView;

// Object number -> the complete bytes of that object (serializeObject); a later entry replaces an earlier one.
using NewObjectTable = std::map<std::int64_t, Bytes>;

// Rounded to hundredths, halves away from zero; whole values without a decimal point, others with two
// decimals, never a locale's separator: 12 -> "12", 1.5 -> "1.50", -0.125 -> "-0.13", -0.004 -> "0".
// A value that is not finite or does not fit a 64-bit integer once rounded is written as "0".
std::string formatNumber(double value);

// "N G obj\n" + dictionary + ("\nstream\n" + stream + "\nendstream") + "\nendobj\n".
Bytes serializeObject(std::int64_t number, std::int64_t generation, ByteView dictionary,
                      std::optional<ByteView> stream = std::nullopt);

// The generation written in an object's own header ("9 2 obj" gives 2), 0 when it cannot be read.
std::int64_t generationFromHeader(ByteView object);

void appendText(Bytes& bytes, std::string_view text);

// A classic cross-reference row holds ten digits of offset and five of generation.
inline constexpr std::int64_t kMaxClassicOffset = 9'999'999'999;
inline constexpr std::int64_t kMaxClassicGeneration = 99'999;

// One 20-byte classic row, "0000000017 00000 n \n" ("f" when not in use). The caller keeps the offset
// and generation within the limits above.
std::string classicRow(std::int64_t offset, std::int64_t generation, bool inUse);

}  // namespace document
