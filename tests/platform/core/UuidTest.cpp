/*
 * Checks that core::Uuid reads the dashed 8-4-4-4-12 hex form in either letter case, writes it in
 * capitals and makes version 4 random values. Round trips test parse and toString against each
 * other, and a table of near misses shows that parse refuses text it would have to repair.
 */
#include "platform/core/Uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using core::Uuid;

TEST(Uuid, ParseAndFormatRoundTrip) {
  const auto id = Uuid::parse("123e4567-e89b-12d3-a456-426614174000");
  ASSERT_TRUE(id.has_value());
  // Bytes follow the text from left to right: the leading pair 12 is bytes[0], the closing pair 00
  // is bytes[15].
  EXPECT_EQ(id->bytes[0], 0x12);
  EXPECT_EQ(id->bytes[15], 0x00);
  EXPECT_EQ(id->toString(), "123E4567-E89B-12D3-A456-426614174000");
  EXPECT_EQ(Uuid::parse(id->toString()), id);
  EXPECT_EQ(Uuid::parse("123E4567-E89B-12D3-A456-426614174000"), id);
  EXPECT_EQ(Uuid::parse("123e4567-E89B-12d3-A456-426614174000"), id);

  for (int i = 0; i < 100; ++i) {
    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::parse(random.toString()), random);
  }
}

TEST(Uuid, ParseRefusesNonCanonicalText) {
  const char* cases[] = {
      "",
      "123e4567e89b12d3a456426614174000",        // no dashes
      "123e4567-e89b-12d3-a456-42661417400",     // short
      "123e4567-e89b-12d3-a456-4266141740000",   // long
      "123e456-7e89b-12d3-a456-426614174000",    // dash moved
      "123e4567-e89b-12d3-a456_426614174000",    // wrong separator
      "123e4567-e89b-12d3-a456-42661417400g",    // not hex
      "{123e4567-e89b-12d3-a456-426614174000}",  // braces
      " 123e4567-e89b-12d3-a456-426614174000",   // space
      "+23e4567-e89b-12d3-a456-426614174000",    // sign
  };
  for (const char* text : cases) EXPECT_FALSE(Uuid::parse(text).has_value()) << '"' << text << '"';
}

TEST(Uuid, RandomIsVersionFourAndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Uuid id = Uuid::random();
    // The high half of byte 6 is the version; the top two bits of byte 8 are the variant, binary
    // 10, so 0x80 to 0xBF pass.
    EXPECT_EQ(id.bytes[6] >> 4, 4);
    EXPECT_EQ(id.bytes[8] >> 6, 2);
    EXPECT_FALSE(id.isNull());
    EXPECT_TRUE(seen.insert(id).second);
  }
  EXPECT_TRUE(Uuid{}.isNull());
  EXPECT_EQ(Uuid{}.toString(), "00000000-0000-0000-0000-000000000000");
}

}  // namespace
