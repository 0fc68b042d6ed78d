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
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return false;
  out = std::move(data);
  return true;
}

std::string hexLower(ByteView bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0f]);
  }
  return text;
}

}  // namespace core
