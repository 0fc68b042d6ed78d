/*
 * Checks the process's memory figures in two ways: the parsing against fixed texts, and the live
 * values against memory the test itself allocates. The live test follows footprint() and the VmRSS
 * line of /proc/self/status side by side, so the footprint is held against a second source.
 */
#include "platform/core/MemoryFigures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr std::int64_t kMiB = 1048576;

// Fields in kB are multiplied by 1024, so 185 kB gives 189440 bytes. A missing field, one without
// digits and a number beyond 64 bits all give nullopt, not zero or a clipped value.
TEST(MemoryFigures, FootprintIsPssElseRss) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> bytes;
  };
  const Case cases[] = {
      {"00400000-7fff [rollup]\nRss:  1816 kB\nPss:   185 kB\nPss_Dirty:  116 kB\n", 185 * 1024},
      {"Rss:  1816 kB\nShared_Clean: 4 kB\n", 1816 * 1024},  // older kernels have no Pss line
      {"Pss_Dirty:  116 kB\nPss: 7 kB\n", 7 * 1024},         // a longer name is not the field
      {"Shared_Clean: 4 kB\n", std::nullopt},
      {"", std::nullopt},
      {"Pss: kB\n", std::nullopt},
      {"Pss: 99999999999999999999 kB\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(core::footprintFromSmapsRollup(c.text), c.bytes) << c.text;
}

// A file that cannot be opened reads as empty text, and a field that is not found becomes -1.
std::int64_t residentFromStatus() {
  std::ifstream in("/proc/self/status");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return core::procKilobyteField(text, "VmRSS").value_or(-1);
}

TEST(MemoryFigures, FootprintFollowsTouchedMemory) {
  const core::MemoryFigures& figures = core::MemoryFigures::system();
  const auto before = figures.footprint();
  ASSERT_TRUE(before.has_value());
  ASSERT_GT(*before, 0);
  const std::int64_t residentBefore = residentFromStatus();

  constexpr std::size_t size = 64 * kMiB;
  auto* buffer = static_cast<char*>(std::malloc(size));
  ASSERT_NE(buffer, nullptr);
  // Allocating a block of this size only reserves addresses; writing to it makes the kernel back
  // it with pages, which is what both figures count.
  std::memset(buffer, 0x5a, size);
  const auto touched = figures.footprint();
  const std::int64_t residentTouched = residentFromStatus();
  // Leaves 4 of the 64 MiB as slack for other pages the process gains or loses meanwhile.
  EXPECT_GE(*touched - *before, 60 * kMiB);
  EXPECT_GE(residentTouched - residentBefore, 60 * kMiB);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // Sanitizers bring their own allocator, which glibc's figures do not see.
  EXPECT_GE(figures.mallocUsage().inUse, static_cast<std::int64_t>(size));
#endif

  // A buffer this large is mapped on its own, so freeing it gives the pages back at once.
  std::free(buffer);
  const auto freed = figures.footprint();
  EXPECT_LE(*freed, *touched - 60 * kMiB);
  EXPECT_LE(residentFromStatus(), residentTouched - 60 * kMiB);
}

TEST(MemoryFigures, ReliefNeverReportsANegativeGain) {
  core::MemoryFigures& figures = core::MemoryFigures::system();
  const core::MallocUsage usage = figures.mallocUsage();
  // A loose bound: with allocated at 100 bytes, inUse may reach 150 before this fails.
  EXPECT_GE(usage.allocated, usage.inUse - usage.allocated / 2);  // both figures are plausible byte counts
  EXPECT_GE(figures.relieve(), 0);
  const auto purgeable = figures.purgeable();
  // A value must be present even though both of its figures are zero; nullopt would be a different
  // answer.
  ASSERT_TRUE(purgeable.has_value());
  EXPECT_EQ(purgeable->inUse, 0);
  EXPECT_EQ(purgeable->allocated, 0);
}

}  // namespace
