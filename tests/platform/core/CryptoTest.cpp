/*
 * Checks the MD5, AES-128-CBC, RC4 and random byte functions against published vectors and against
 * their own inverses. The cipher functions return an optional that is empty on refusal, so the
 * tests tell a refusal from an empty result. The AES tests share one key, IV and plaintext, and go
 * to OpenSSL directly where they need a ciphertext that the encrypt function would not produce.
 */
#include "platform/core/Crypto.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using core::Bytes;
using core::bytesOf;

// Reads two digits per byte, so "2b7e" gives 0x2b, 0x7e. An odd last digit is dropped without
// notice, and std::stoi throws if a pair does not start with a hex digit.
Bytes fromHex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// RFC 1321, appendix A.5.
TEST(Md5, MatchesRfcVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // MD5 adds at least 9 bytes of padding and length to the last 64-byte block. The 62-character
  // text therefore spills into a second block, and the 80-character one fills more than a block by
  // itself.
  for (const auto& [text, digest] : vectors) {
    EXPECT_EQ(core::hexLower(core::md5(bytesOf(text))), digest) << text;
  }
}

// The 80 bytes go in as 7, 0, 64 and 9. The 64-byte piece starts inside one block and ends in the
// next, so buffered bytes must be joined with new ones, and the empty piece must change nothing.
TEST(Md5, IncrementalEqualsOneShotAndStartsOverAfterFinish) {
  const Bytes whole =
      bytesOf("12345678901234567890123456789012345678901234567890123456789012345678901234567890");
  core::Md5 digest;
  const core::ByteView view(whole);
  digest.update(view.subspan(0, 7));
  digest.update(view.subspan(7, 0));
  digest.update(view.subspan(7, 64));
  digest.update(view.subspan(71));
  EXPECT_EQ(digest.finish(), core::md5(whole));

  // The same object is used again without a reset, so a finish() that kept old state would give
  // another digest here.
  digest.update(bytesOf("abc"));
  EXPECT_EQ(core::hexLower(digest.finish()), "900150983cd24fb0d6963f7d28e17f72");
}

// NIST SP 800-38A, F.2.1 (CBC-AES128.Encrypt).
const Bytes kKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = fromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kPlain = fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const Bytes kCipher = fromHex(
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

// The plaintext is 64 bytes, already whole blocks, so padding adds a full block and the result is
// 80 bytes. In CBC a block depends only on those before it, which is why the first 64 bytes still
// equal the published ciphertext.
TEST(Aes128Cbc, MatchesNistVectorsPlusOnePaddingBlock) {
  const auto encrypted = core::aes128CbcEncrypt(kKey, kIv, kPlain);
  ASSERT_TRUE(encrypted.has_value());
  ASSERT_EQ(encrypted->size(), kPlain.size() + 16);
  EXPECT_EQ(Bytes(encrypted->begin(), encrypted->begin() + 64), kCipher);
  EXPECT_EQ(core::aes128CbcDecrypt(kKey, kIv, *encrypted), kPlain);
}

TEST(Aes128Cbc, RoundTripsEveryLengthAroundABlock) {
  for (std::size_t length = 0; length <= 33; ++length) {
    const Bytes plain(length, static_cast<std::uint8_t>(length));
    const auto encrypted = core::aes128CbcEncrypt(kKey, kIv, plain);
    ASSERT_TRUE(encrypted.has_value());
    // Padding is always 1 to 16 bytes: length 15 gives 16, 16 gives 32 and 33 gives 48.
    EXPECT_EQ(encrypted->size(), (length / 16 + 1) * 16) << length;
    EXPECT_EQ(core::aes128CbcDecrypt(kKey, kIv, *encrypted), plain) << length;
  }
}

// Encrypts whole blocks without padding, so the test can choose what the last block decrypts to.
Bytes encryptRaw(const Bytes& blocks) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey.data(), kIv.data());
  // With padding off, OpenSSL fails the final step unless the input is a multiple of 16 bytes, so
  // callers must pass whole blocks.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes out(blocks.size() + 16);
  int n = 0;
  int last = 0;
  EVP_EncryptUpdate(ctx, out.data(), &n, blocks.data(), static_cast<int>(blocks.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &last);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n + last));
  return out;
}

// The last byte gives the pad length n, which must be 1 to 16, and the last n bytes must all equal
// n. A block ending 03 02 claims two bytes but the first is not 02; one ending in 0x11 claims 17,
// more than a block holds.
TEST(Aes128Cbc, RefusesBadPadding) {
  const std::pair<const char*, const char*> lastBlocks[] = {
      {"zero pad length", "000102030405060708090a0b0c0d0e00"},
      {"pad longer than a block", "00000000000000000000000000000011"},
      {"pad bytes disagree", "00000000000000000000000000000302"},
      {"one wrong byte in a full pad", "10101010101010101010101010100f10"},
  };
  for (const auto& [what, block] : lastBlocks) {
    EXPECT_FALSE(core::aes128CbcDecrypt(kKey, kIv, encryptRaw(fromHex(block))).has_value()) << what;
  }
  // The NIST ciphertext has no padding block; its last plaintext byte (0x10) claims one.
  EXPECT_FALSE(core::aes128CbcDecrypt(kKey, kIv, kCipher).has_value());
  // A correct padding made the same way is taken.
  EXPECT_EQ(core::aes128CbcDecrypt(kKey, kIv, encryptRaw(fromHex("41424344454647484950515253030303"))),
            bytesOf("ABCDEFGHIPQRS"));
}

TEST(Aes128Cbc, RefusesWrongSizes) {
  const auto encrypted = *core::aes128CbcEncrypt(kKey, kIv, kPlain);
  // 24 and 32 are valid key sizes for AES in general, but these functions must refuse them and not
  // switch to a longer-key variant.
  for (std::size_t keySize : {0u, 15u, 17u, 24u, 32u}) {
    const Bytes key(keySize, 1);
    EXPECT_FALSE(core::aes128CbcEncrypt(key, kIv, kPlain).has_value()) << keySize;
    EXPECT_FALSE(core::aes128CbcDecrypt(key, kIv, encrypted).has_value()) << keySize;
  }
  for (std::size_t ivSize : {0u, 15u, 17u}) {
    const Bytes iv(ivSize, 1);
    EXPECT_FALSE(core::aes128CbcEncrypt(kKey, iv, kPlain).has_value()) << ivSize;
    EXPECT_FALSE(core::aes128CbcDecrypt(kKey, iv, encrypted).has_value()) << ivSize;
  }
  // Even empty plaintext encrypts to 16 bytes, so an empty ciphertext is an error and not an empty
  // message.
  EXPECT_FALSE(core::aes128CbcDecrypt(kKey, kIv, Bytes{}).has_value());
  // Leaves 79 bytes, which is not a whole number of blocks.
  const core::ByteView shortByOne = core::ByteView(encrypted).first(encrypted.size() - 1);
  EXPECT_FALSE(core::aes128CbcDecrypt(kKey, kIv, shortByOne).has_value());
}

TEST(Rc4, MatchesPublishedVectorsAndIsItsOwnInverse) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const auto& v : vectors) {
    const auto encrypted = core::rc4(bytesOf(v.key), bytesOf(v.plain));
    ASSERT_TRUE(encrypted.has_value());
    EXPECT_EQ(core::hexLower(*encrypted), v.cipher) << v.key;
    // RC4 XORs the data with a key stream, so a second pass with the same key restores the
    // plaintext.
    EXPECT_EQ(core::rc4(bytesOf(v.key), *encrypted), bytesOf(v.plain)) << v.key;
  }
}

TEST(Rc4, EmptyKeyGivesNothingEmptyDataGivesEmpty) {
  EXPECT_FALSE(core::rc4({}, bytesOf("data")).has_value());
  // Equal only if the optional holds a value, so this separates empty data from the refusal above.
  EXPECT_EQ(core::rc4(bytesOf("Key"), {}), Bytes{});
}

TEST(RandomBytes, GivesTheCountAskedFor) {
  EXPECT_EQ(core::randomBytes(0), Bytes{});
  const auto first = core::randomBytes(32);
  const auto second = core::randomBytes(32);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 32u);
  // Two equal draws of 32 random bytes are too unlikely to make this test unstable.
  EXPECT_NE(*first, *second);
}

}  // namespace
