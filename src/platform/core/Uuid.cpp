#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"

#include <sys/random.h>

#include <random>

namespace core {
namespace {

// Offsets of the dashes in "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
constexpr std::size_t kTextLength = 36;
constexpr bool isDashAt(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// From the kernel's random source: OpenSSL's generator would be started by the first identity asked for, which
// reads in most of a MiB of its code and sets up its providers on the heap.
Uuid Uuid::random() {
  Uuid id;
  if (getrandom(id.bytes.data(), id.bytes.size(), 0) != static_cast<ssize_t>(id.bytes.size())) {
    std::random_device device;
    for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
  }
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != kTextLength) return std::nullopt;
  Uuid id;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < kTextLength; ++i) {
    if (isDashAt(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int high = hexValue(text[i]);
    const int low = hexValue(text[++i]);
    if (high < 0 || low < 0) return std::nullopt;
    id.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return id;
}

std::string Uuid::toString() const {
  std::string text;
  text.reserve(kTextLength);
  for (std::uint8_t b : bytes) {
    if (isDashAt(text.size())) text.push_back('-');
    core::appendHex(text, b, 2);
  }
  return text;
}

bool Uuid::isNull() const {
  return *this == Uuid{};
}

}  // namespace core

std::size_t std::hash<core::Uuid>::operator()(const core::Uuid& id) const noexcept {
  // The bytes are random already; fold them without mixing further.
  std::size_t value = 0;
  for (std::uint8_t b : id.bytes) value = value * 131 + b;
  return value;
}
