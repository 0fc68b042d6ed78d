#pragma once
// The single-byte encodings a simple font's codes follow, and a value written as a literal string in one
// of them, so that an appearance stream shows the value as typed.

#include <QString>

#include <array>
#include <optional>
#include <string>

#include "platform/core/Bytes.h"

namespace document {

// Code -> the character it shows; 0 for a code that shows nothing usable.
using SingleByteEncoding = std::array<char16_t, 256>;

const SingleByteEncoding& winAnsiEncoding();
// Mac OS Roman comes from the text layer, through the writer's font services (AppearanceFontServices.h).
// Only the printable ASCII codes that StandardEncoding shares with ASCII.
const SingleByteEncoding& standardEncoding();

// The text's bytes in the encoding; nothing when a character has no code. Line breaks and tabs become
// spaces, since an appearance line shows no control characters.
std::optional<core::Bytes> encodeText(const QString& text, const SingleByteEncoding& encoding);

// The characters the bytes show, one per byte; a code that shows nothing gives U+0000.
QString decodeText(core::ByteView bytes, const SingleByteEncoding& encoding);

// "(" + the bytes with "(", ")" and "\" escaped + ")".
std::string literalString(core::ByteView bytes);

}  // namespace document
