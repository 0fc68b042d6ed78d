/*
 * Wraps OpenSSL's MD5, AES-128-CBC and random generator, and computes RC4 itself. Both AES
 * functions go through aes128Cbc, told apart by a direction flag. An Md5 object keeps one context
 * across calls: update feeds it, and finish takes the digest and prepares the context for the next
 * input.
 */
#include "platform/core/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <numeric>

namespace core {
namespace {

constexpr std::size_t kAesBlock = 16;

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

EVP_MD_CTX* mdCtx(void* ctx) {
  return static_cast<EVP_MD_CTX*>(ctx);
}

// One pass of AES-128-CBC with PKCS#7 padding in either direction; nothing on any failure, a bad
// padding on decryption included.
std::optional<Bytes> aes128Cbc(bool encrypt, ByteView key, ByteView iv, ByteView input) {
  if (key.size() != kAesBlock || iv.size() != kAesBlock) return std::nullopt;
  // Padding makes even an empty plaintext one full block, so valid ciphertext is never empty and
  // is a multiple of 16 bytes.
  if (!encrypt && (input.empty() || input.size() % kAesBlock != 0)) return std::nullopt;
  // OpenSSL counts in int; the block held back leaves room for the padding in the output length.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - kAesBlock) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // Padding adds 1 to 16 bytes: 20 bytes of input grow to 32, and 16 also grow to 32. One spare
  // block therefore covers both directions.
  Bytes output(input.size() + kAesBlock);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    return std::nullopt;
  int last = 0;
  // Writes the last block behind what the update produced. When decrypting, this is where wrong
  // padding shows, and the output so far is discarded.
  if (EVP_CipherFinal_ex(ctx.get(), output.data() + written, &last) != 1) return std::nullopt;
  output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
  return output;
}

}  // namespace

Md5Digest md5(ByteView data) {
  Md5 digest;
  digest.update(data);
  return digest.finish();
}

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_) EVP_DigestInit_ex(mdCtx(ctx_), EVP_md5(), nullptr);
}

Md5::~Md5() {
  EVP_MD_CTX_free(mdCtx(ctx_));
}

void Md5::update(ByteView data) {
  if (ctx_) EVP_DigestUpdate(mdCtx(ctx_), data.data(), data.size());
}

// Starts over afterwards, so the object can digest another input.
Md5Digest Md5::finish() {
  Md5Digest digest{};
  if (!ctx_) return digest;
  EVP_DigestFinal_ex(mdCtx(ctx_), digest.data(), nullptr);
  EVP_DigestInit_ex(mdCtx(ctx_), EVP_md5(), nullptr);
  return digest;
}

std::optional<Bytes> aes128CbcEncrypt(ByteView key, ByteView iv, ByteView plaintext) {
  return aes128Cbc(true, key, iv, plaintext);
}

std::optional<Bytes> aes128CbcDecrypt(ByteView key, ByteView iv, ByteView ciphertext) {
  return aes128Cbc(false, key, iv, ciphertext);
}

std::optional<Bytes> randomBytes(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t done = 0; done < count;) {
    // RAND_bytes takes an int count, so larger requests are filled piece by piece. A count of zero
    // skips the loop and gives an empty buffer, not an absent one.
    const int chunk = static_cast<int>(std::min<std::size_t>(count - done, INT_MAX));
    if (RAND_bytes(bytes.data() + done, chunk) != 1) return std::nullopt;
    done += static_cast<std::size_t>(chunk);
  }
  return bytes;
}

std::optional<Bytes> rc4(ByteView key, ByteView data) {
  if (key.empty()) return std::nullopt;
  // Key scheduling.
  std::array<std::uint8_t, 256> s;
  std::iota(s.begin(), s.end(), 0);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The key repeats over all 256 steps: with a 5-byte key, step 7 uses key[2]. The cast keeps j
    // within the table by wrapping modulo 256.
    j = static_cast<std::uint8_t>(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
  // Keystream, combined with the data.
  Bytes output(data.size());
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  for (std::size_t n = 0; n < data.size(); ++n) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    // The sum wraps as well: 200 + 100 selects entry 44. It must follow the swap, since the
    // keystream depends on the table's updated order.
    output[n] = data[n] ^ s[static_cast<std::uint8_t>(s[a] + s[b])];
  }
  return output;
}

}  // namespace core
