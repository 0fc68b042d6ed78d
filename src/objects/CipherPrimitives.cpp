/*
 * Brings passwords to the fixed 32-byte form and passes cipher, digest and random-byte work on to
 * the core crypto functions. padPassword decodes the UTF-8 text, maps each character through
 * docEncodingCode and fills the rest from passwordPadding. The other functions adapt argument
 * order and result types.
 */
#include "objects/CipherPrimitives.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "platform/core/Crypto.h"

namespace objects {
namespace {

constexpr std::size_t kPasswordBytes = 32;
// PDFDocEncoding's codes whose characters differ from Latin-1's; 0 where the code shows nothing.
constexpr std::array<char16_t, 8> kDocEncoding18 = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// The position gives the code, so the 0 must stay to keep its place: U+20AC at index 32 becomes
// 0x80 + 32 = 0xA0.
constexpr std::array<char16_t, 33> kDocEncoding80 = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

std::optional<std::uint8_t> docEncodingCode(char32_t character) {
  // Without this test a null character would match the table's 0 entry and come out as 0x9F.
  if (character == 0) return std::nullopt;
  for (std::size_t k = 0; k < kDocEncoding18.size(); ++k)
    if (kDocEncoding18[k] == character) return static_cast<std::uint8_t>(0x18 + k);
  for (std::size_t k = 0; k < kDocEncoding80.size(); ++k)
    if (kDocEncoding80[k] == character) return static_cast<std::uint8_t>(0x80 + k);
  // In these ranges a code does not stand for the Latin-1 character of the same number. U+00A0
  // must not become 0xA0, for example, which is the euro sign's code.
  const bool remapped = (character >= 0x18 && character <= 0x1F) || (character >= 0x7F && character <= 0xA0);
  if (character > 0xFF || remapped) return std::nullopt;
  return static_cast<std::uint8_t>(character);
}

}  // namespace

const Bytes& passwordPadding() {
  static const Bytes padding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
  return padding;
}

Bytes padPassword(std::string_view utf8Password) {
  const QString password = QString::fromUtf8(utf8Password.data(), static_cast<qsizetype>(utf8Password.size()));
  Bytes padded;
  padded.reserve(kPasswordBytes);
  // Whole code points are mapped, so a character beyond U+FFFF is left out as one and not as two
  // surrogates.
  for (const char32_t character : password.toUcs4()) {
    if (padded.size() == kPasswordBytes) break;
    if (const auto code = docEncodingCode(character)) padded.push_back(*code);
  }
  const Bytes& padding = passwordPadding();
  // Takes the first 32 - n padding bytes: five encoded characters get 27 of them, an empty
  // password all 32, a full one none.
  padded.insert(padded.end(), padding.begin(), padding.end() - static_cast<std::ptrdiff_t>(padded.size()));
  return padded;
}

Bytes rc4Crypt(ByteView bytes, ByteView key) {
  if (key.empty()) return Bytes(bytes.begin(), bytes.end());
  // A failure of the core cipher comes back as empty bytes, the same result as for empty input.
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
