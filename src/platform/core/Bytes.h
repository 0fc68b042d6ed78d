#pragma once
// Byte buffers: PDF bytes are never text. Helpers for the Qt edge.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QByteArray;

namespace core {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

Bytes bytesOf(std::string_view text);
std::string_view textView(ByteView bytes);  // the bytes as Latin-1 / ASCII chars, no copy
QByteArray toQByteArray(ByteView bytes);
Bytes fromQByteArray(const QByteArray& data);

// Reads a whole file; std::nullopt-like empty result is distinguished by the bool.
bool readFile(const std::string& path, Bytes& out);

// Hexadecimal text of the bytes, lower case.
std::string hexLower(ByteView bytes);
// Appends the low `digits` hexadecimal digits of `value`, most significant first.
void appendHex(std::string& out, std::uint64_t value, int digits, bool upperCase = true);

}  // namespace core
