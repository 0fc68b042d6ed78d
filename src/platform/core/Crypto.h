#pragma once
// MD5, AES-128-CBC with PKCS#7 padding, random bytes (OpenSSL) and RC4 (our own: OpenSSL 3 keeps it in
// the legacy provider). Failures give an absent result; nothing here logs or throws.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/core/Bytes.h"

namespace core {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest md5(ByteView data);

// Incremental MD5 for the security handler's key derivation (several inputs, then a digest).
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void update(ByteView data);
  Md5Digest finish();

 private:
  void* ctx_;
};

// AES-128-CBC. The key must be 16 bytes and the IV 16 bytes, otherwise nothing is returned.
// Encryption always pads (PKCS#7); decryption removes and checks the padding.
std::optional<Bytes> aes128CbcEncrypt(ByteView key, ByteView iv, ByteView plaintext);
std::optional<Bytes> aes128CbcDecrypt(ByteView key, ByteView iv, ByteView ciphertext);

// Cryptographically random bytes; nothing when the system source fails.
std::optional<Bytes> randomBytes(std::size_t count);

// RC4 is symmetric: the same call encrypts and decrypts. An empty key gives nothing.
std::optional<Bytes> rc4(ByteView key, ByteView data);

}  // namespace core
