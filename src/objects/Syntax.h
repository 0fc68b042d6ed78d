#pragma once
// PDF syntax primitives: stateless scans over an immutable byte buffer that find where tokens end and
// turn string tokens into bytes and text. Nothing here throws or writes into its input; a token that
// is not there gives an absent result.
//
// Indices are signed 64-bit and count from 0 at the first byte of the buffer handed in. "Latin-1 text"
// is a std::string whose chars are the bytes themselves (one character per byte); text decoded from a
// PDF text string (which may be UTF-16) is a QString.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bytes.h"

namespace objects {

using core::Bytes;
using core::ByteView;

// Tab, LF, CR and space only: form feed and NUL are ordinary bytes in this layer. Both are asked of
// nearly every byte a scan reads, so they are inline.
inline bool isWhitespace(std::uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x20;
}
// The four white space bytes and ( / < > [ ].
inline bool isDelimiter(std::uint8_t byte) {
  return isWhitespace(byte) || byte == '(' || byte == '/' || byte == '<' || byte == '>' || byte == '[' ||
         byte == ']';
}

std::int64_t skipWhitespaceAndComments(ByteView buffer, std::int64_t index);
std::int64_t tokenEnd(ByteView buffer, std::int64_t index);
// `open` is the index of the "(" or "<"; the result is just past the closing byte.
std::optional<std::int64_t> literalStringEnd(ByteView buffer, std::int64_t open);
std::optional<std::int64_t> hexStringEnd(ByteView buffer, std::int64_t open);

// The bytes the string token at the start of `value` stands for (white space and comments before it
// are passed over).
std::optional<Bytes> stringBytes(ByteView value);
Bytes unescapeLiteral(ByteView content);
Bytes hexDecode(ByteView content);

// FE FF starts UTF-16 big-endian; anything else is Latin-1.
QString textString(ByteView bytes);
std::optional<QString> textStringValue(ByteView value);

// "%02X" of each byte.
std::vector<std::string> hexPairs(ByteView bytes);
std::string joinedHex(ByteView bytes);

// Maximal runs of non-separator characters, in order.
std::vector<std::string> splitOnAnyOf(std::string_view text, std::string_view separators);
std::vector<std::string> splitOnSpacesAndTabs(std::string_view text);
std::vector<std::string> splitOnWhitespace(std::string_view text);
// Up to `count` white-space-separated pieces of `text` into `pieces`, without an allocation; how many
// pieces the text has, counted up to count + 1.
std::size_t firstWhitespacePieces(std::string_view text, std::string_view* pieces, std::size_t count);
std::vector<std::string> splitArrayTokens(std::string_view text);
// The same pieces as views into `text`, for a reader of many pieces that keeps none of them.
std::vector<std::string_view> arrayTokenPieces(std::string_view text);
std::vector<std::string> splitOnSpacesAndLineBreaks(std::string_view text);

// The bytes a name token stands for, given without its "/": each "#" and two hex digits is the byte they
// spell; a "#" without two hex digits stays as it is.
std::string decodedName(std::string_view raw);

// Text made of bytes, and the number forms read from it.
std::string latin1Text(ByteView bytes);
std::string_view latin1View(ByteView bytes);
// Trims Unicode white space and line breaks as they occur in Latin-1: tab, LF, VT, FF, CR, space,
// U+0085 and U+00A0.
std::string_view trimmedText(std::string_view text);
// An optional sign and one or more ASCII digits, nothing else, within the signed 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text);
// An optional sign, digits with an optional decimal point, an optional exponent.
bool isNumberText(std::string_view text);

}  // namespace objects
