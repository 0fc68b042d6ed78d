#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "watchdog/Symbolizer.h"

// Probes for the symbol lookup: one the loader exports, one only the file's own symbol table knows.
__attribute__((noinline)) int watchdogSymbolProbeExported(int value) {
  asm volatile("" : "+r"(value));
  return value * 3 + 1;
}

static __attribute__((noinline)) int watchdogSymbolProbeStatic(int value) {
  asm volatile("" : "+r"(value));
  return value * 5 + 2;
}

namespace watchdog {
namespace {

std::uint64_t addressOf(int (*function)(int)) {
  return reinterpret_cast<std::uint64_t>(reinterpret_cast<void*>(function));
}

std::string hex(std::uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, address);
  return text;
}

TEST(Symbolizer, NamesFunctionsOfThisProgram) {
  Symbolizer symbolizer;
  const std::uint64_t exported = addressOf(&watchdogSymbolProbeExported);
  const std::uint64_t hidden = addressOf(&watchdogSymbolProbeStatic);
  EXPECT_EQ(symbolizer.symbolicateAddress(exported),
            hex(exported) + "  watchdog_tests  watchdogSymbolProbeExported(int) + 0");
  EXPECT_EQ(symbolizer.symbolicateAddress(exported + 2),
            hex(exported + 2) + "  watchdog_tests  watchdogSymbolProbeExported(int) + 2");
  EXPECT_EQ(symbolizer.symbolicateAddress(hidden + 2),
            hex(hidden + 2) + "  watchdog_tests  watchdogSymbolProbeStatic(int) + 2");
  EXPECT_EQ(watchdogSymbolProbeExported(1) + watchdogSymbolProbeStatic(1), 11);
}

TEST(Symbolizer, NamesLibraryFunctions) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer puts its own mmap in front of the C library's";
#endif
  Symbolizer symbolizer;
  const auto address = reinterpret_cast<std::uint64_t>(reinterpret_cast<void*>(&::mmap));
  const std::string line = symbolizer.symbolicateAddress(address);
  EXPECT_EQ(line.rfind(hex(address) + "  libc.so.6  ", 0), 0u) << line;
  EXPECT_NE(line.find("mmap"), std::string::npos) << line;
}

TEST(Symbolizer, AddressesNoFileHolds) {
  Symbolizer symbolizer;
  EXPECT_EQ(symbolizer.symbolicateAddress(0), "0x0");
  // Code written at run time lies in no file. Asked for far below the libraries: left to choose, the kernel
  // may put the page in a gap between one library's segments, which the symbolizer, reading the process's
  // mappings, counts as that library's.
  void* const farFromLibraries = reinterpret_cast<void*>(std::uintptr_t{1} << 40);
  void* page = ::mmap(farFromLibraries, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const auto address = reinterpret_cast<std::uint64_t>(page) + 16;
  // The kernel may place the page in a gap of a library's reserved range, which the loader counts as that
  // library's; the case is then not one of an address no file holds.
  Dl_info info{};
  if (dladdr(page, &info) != 0 && info.dli_fname) {
    ::munmap(page, 4096);
    GTEST_SKIP() << "the page landed inside " << info.dli_fname;
  }
  EXPECT_EQ(symbolizer.symbolicateAddress(address), hex(address));
  ::munmap(page, 4096);
}

TEST(FrameLine, SaysAsMuchAsIsKnown) {
  struct Case {
    std::uint64_t address;
    std::optional<FrameSymbol> symbol;
    const char* expected;
  };
  const Case cases[] = {
      {0, std::nullopt, "0x0"},
      {0xdeadbeef, std::nullopt, "0xdeadbeef"},
      {0x1a2b, FrameSymbol{"libfoo.so.1", "", std::nullopt}, "0x1a2b  libfoo.so.1"},
      {0x1a2b, FrameSymbol{"", "", std::nullopt}, "0x1a2b  ?"},
      {0x1a2b, FrameSymbol{"", "start", 7}, "0x1a2b  ?  start + 7"},
      {0x1a2b, FrameSymbol{"ravavidir", "_ZN3foo3barEv", 0}, "0x1a2b  ravavidir  foo::bar() + 0"},
      {0x1a2b, FrameSymbol{"ravavidir", "fz_run_page", std::nullopt}, "0x1a2b  ravavidir  fz_run_page"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameLine(c.address, c.symbol), c.expected);
  }
}

TEST(FrameLine, DemanglesOnlyMangledNames) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"_ZN3foo3barEv", "foo::bar()"},
      {"_ZL17watchdogProbeHerei", "watchdogProbeHere(int)"},
      {"main", "main"},
      {"fz_open_document", "fz_open_document"},
      {"_Znot-a-mangled-name", "_Znot-a-mangled-name"},
      {"$s4main3fooyyF", "$s4main3fooyyF"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(demangleSymbol(c.name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace watchdog
