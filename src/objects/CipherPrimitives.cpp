#include "objects/CipherPrimitives.h"

#include <QList>
#include <QString>

#include <algorithm>

#include "platform/core/Crypto.h"

namespace objects {

const Bytes& passwordPadding() {
  static const Bytes padding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
  return padding;
}

Bytes padPassword(std::string_view utf8Password) {
  const QString password = QString::fromUtf8(utf8Password.data(), static_cast<qsizetype>(utf8Password.size()));
  // Characters, not UTF-16 units: a character outside the Basic Multilingual Plane counts once.
  const auto scalars = password.toUcs4();
  const QString first32 = QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), std::min<qsizetype>(scalars.size(), 32));
  const QByteArray utf8 = first32.toUtf8();
  Bytes padded(utf8.begin(), utf8.end());
  const Bytes& padding = passwordPadding();
  if (padded.size() < padding.size()) padded.insert(padded.end(), padding.begin(), padding.end() - static_cast<std::ptrdiff_t>(padded.size()));
  return padded;
}

Bytes rc4Crypt(ByteView bytes, ByteView key) {
  if (key.empty()) return Bytes(bytes.begin(), bytes.end());
  return core::rc4(key, bytes).value_or(Bytes{});
}

std::optional<Bytes> aes128CBC(ByteView bytes, ByteView key, ByteView iv, bool encrypt) {
  return encrypt ? core::aes128CbcEncrypt(key, iv, bytes) : core::aes128CbcDecrypt(key, iv, bytes);
}

Bytes md5Digest(ByteView bytes) {
  const auto digest = core::md5(bytes);
  return Bytes(digest.begin(), digest.end());
}

std::optional<Bytes> randomBytes(std::size_t count) {
  return core::randomBytes(count);
}

}  // namespace objects
