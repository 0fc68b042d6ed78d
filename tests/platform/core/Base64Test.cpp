/*
 * Checks the Base64 encoder and its strict decoder against known pairs, against each other, and
 * against input that must be refused. The decoder returns an optional, so comparing it with plain
 * bytes also fails when it refused the text.
 */
#include "platform/core/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::bytesOf;

// RFC 4648, section 10.
const std::pair<const char*, const char*> kVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesRfcVectors) {
  for (const auto& [plain, encoded] : kVectors) {
    EXPECT_EQ(core::base64Encode(bytesOf(plain)), encoded);
    EXPECT_EQ(core::base64DecodeStrict(encoded), bytesOf(plain)) << encoded;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
  core::Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // These lengths cover each remainder by 3: 250 leaves one byte and ends in "==", 251 leaves two
  // and ends in "=", 252 needs no padding. Only 256 includes the byte 0xff.
  for (std::size_t length = 250; length <= 256; ++length) {
    const core::Bytes bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string text = core::base64Encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(core::base64DecodeStrict(text), bytes) << length;
  }
}

TEST(Base64, RefusesAnythingOutsideTheCanonicalForm) {
  const std::string cases[] = {
      "Zm9v\nYmFy",          // line break
      "Zm9v\r\nYmFy",        // CRLF
      "Zm9vYmFy\n",          // trailing newline
      " Zm9vYmFy",           // leading space
      "Zm9v YmFy",           // inner space
      "Zm9v\tYmFy",          // tab
      "Zm9vYg",              // missing padding
      "Zm9vYg=",             // short padding
      "Zm9vYmFy=",           // padding on a full group
      "Zg==Zg==",            // padding inside
      "Z===",                // too much padding
      "====",                // only padding
      "Zm-_",                // URL-safe alphabet
      "Zm9v!mFy",            // punctuation
      "Zm9v\xC3\xA4mF",      // non-ASCII
      std::string("Zm9v\0mFy", 8),  // NUL
      "Z",                   // lone character
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(core::base64DecodeStrict(text).has_value()) << '"' << text << '"';
  }
}

// One byte fills 8 of the 12 bits in two characters. "QR" is 010000 010001, so 01000001 gives "A"
// and the last four bits, 0001, are dropped, although the encoder itself would write "QQ==".
TEST(Base64, IgnoresUnusedLowBitsOfTheLastGroup) {
  EXPECT_EQ(core::base64DecodeStrict("QR=="), bytesOf("A"));
  EXPECT_EQ(core::base64DecodeStrict("QUJ="), bytesOf("AB"));
}

}  // namespace
