#pragma once
// Mac OS Roman, the single-byte encoding of strings in appearance streams and of old Macintosh font tables.
// Every byte is a character, so decoding never fails.

#include <cstdint>
#include <optional>

#include <QString>

#include "platform/core/Bytes.h"

namespace text {

char32_t macRomanCharacter(std::uint8_t byte);
QString decodeMacRoman(core::ByteView bytes);
// The byte that encodes `character`, or nothing when Mac OS Roman has no such character.
std::optional<std::uint8_t> macRomanByte(char32_t character);

}  // namespace text
