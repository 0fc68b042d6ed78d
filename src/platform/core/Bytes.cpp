/*
 * Moves bytes between the program's own buffers, strings and QByteArray, reads whole files, and
 * writes hexadecimal text. Its conversions copy, except textView, whose result is valid only while
 * the bytes behind it live.
 */
#include "platform/core/Bytes.h"

#include <QByteArray>

#include <cstdio>
#include <memory>

namespace core {

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::string_view textView(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

QByteArray toQByteArray(ByteView bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

Bytes fromQByteArray(const QByteArray& data) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data.constData());
  return Bytes(begin, begin + data.size());
}

bool readFile(const std::string& path, Bytes& out) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  Bytes data;
  std::uint8_t chunk[64 * 1024];
  // Read in chunks rather than trusting a size from fseek/ftell: pipes and /proc files report none.
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    data.insert(data.end(), chunk, chunk + got);
    // A short count means either the end or an error; ferror tells them apart after the loop.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return false;
  // Assigned only after a complete read, so a failure leaves the caller's buffer as it was.
  out = std::move(data);
  return true;
}

std::string hexLower(ByteView bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) appendHex(text, b, 2, false);
  return text;
}

void appendHex(std::string& out, std::uint64_t value, int digits, bool upperCase) {
  const char* alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  // Higher digits are dropped: 0x1AF with two digits gives "AF". At most 16 digits may be asked
  // for, as a wider shift is undefined.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(alphabet[(value >> shift) & 0xF]);
}

}  // namespace core
