/*
 * Pins down how reportedAddresses turns raw pairs of code address and stack pointer into the
 * addresses a report lists. The walk goes on only while the stack pointer rises, leaves out zeros
 * and repeats, and ends at 48 kept addresses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "watchdog/FrameFilter.h"

namespace watchdog {
namespace {

TEST(FrameFilter, KeepsTheWalkWithinTheStack) {
  std::vector<RawFrame> deep;
  for (std::uint64_t i = 0; i < 60; ++i) deep.push_back({0x1000 + i, 0x7000 + 16 * i});
  std::vector<std::uint64_t> firstFortyEight;
  for (std::uint64_t i = 0; i < 48; ++i) firstFortyEight.push_back(0x1000 + i);

  struct Case {
    const char* name;
    std::vector<RawFrame> frames;
    std::vector<std::uint64_t> expected;
  };
  // A repeat is judged against the last address kept: the second 0xa2 goes although a zero lies
  // between, while 0xa1 may return after 0xa2.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one frame", {{0xa1, 0x100}}, {0xa1}},
      {"a loop back down the stack stops the walk",
       {{0xa1, 0x100}, {0xa2, 0x200}, {0xa3, 0x180}, {0xa4, 0x300}},
       {0xa1, 0xa2}},
      {"a stack pointer that stays stops the walk", {{0xa1, 0x100}, {0xa2, 0x100}}, {0xa1}},
      {"60 frames are cut at 48", deep, firstFortyEight},
      {"repeats once, zeros left out, the walk goes on",
       {{0xa1, 0x100}, {0xa1, 0x110}, {0, 0x120}, {0xa2, 0x130}, {0, 0x140}, {0xa2, 0x150}, {0xa1, 0x160}},
       {0xa1, 0xa2, 0xa1}},
      {"a zero first address", {{0, 0x100}, {0xa1, 0x110}}, {0xa1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reportedAddresses(c.frames), c.expected) << c.name;
  }
}

TEST(FrameFilter, LeftOutFramesDoNotCountTowardsTheLimit) {
  std::vector<RawFrame> frames;
  // Odd i give a zero address, so the 48th kept one comes from i = 2 * 47 = 94.
  for (std::uint64_t i = 0; i < 100; ++i) frames.push_back({i % 2 ? 0 : 0x2000 + i, 0x7000 + 16 * i});
  const auto addresses = reportedAddresses(frames);
  ASSERT_EQ(addresses.size(), 48u);
  EXPECT_EQ(addresses.back(), 0x2000u + 94);
}

}  // namespace
}  // namespace watchdog
