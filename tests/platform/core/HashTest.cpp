#include <gtest/gtest.h>

#include <string_view>

#include "platform/core/Hash.h"

namespace {

struct KnownAnswer {
  std::string_view text;
  std::uint64_t hash;
};

// Values of libstdc++'s std::hash<std::string_view> on x86-64, whose algorithm this is: blocks of eight,
// tails of one to seven bytes, and a length that is a multiple of eight.
TEST(MurmurHash64A, GivesTheKnownAnswers) {
  const KnownAnswer answers[] = {
      {"", 6142509188972423790u},
      {"a", 4993892634952068459u},
      {"RAV Avidir", 7073116542819263836u},
      {"0123456789abcdefXYZ", 3947215215395305647u},
      {"01234567abcdefgh", 9407350359859992617u},
  };
  for (const auto& [text, hash] : answers)
    EXPECT_EQ(core::murmurHash64A(core::bytesOf(text)), hash) << text;
}

TEST(MurmurHash64A, TheSeedChangesTheValue) {
  EXPECT_NE(core::murmurHash64A(core::bytesOf("a"), 1), core::murmurHash64A(core::bytesOf("a")));
}

}  // namespace
