// Builds the glyph pass fuzz targets' entry functions into the test suite and replays seed inputs through
// them, so that they compile and run in every build.
#include <gtest/gtest.h>

// The target sources all define the one entry name libFuzzer calls, so each include gets its own
// macro name; without the renaming, the three definitions would clash in this translation unit.
#define LLVMFuzzerTestOneInput fuzzContentTokens
#include "../../fuzz/ContentTokenFuzzer.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzContentPlacements
#include "../../fuzz/ContentPlacementsFuzzer.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzTextInterpreter
#include "../../fuzz/TextInterpreterFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

TEST(GlyphPassFuzzReplay, SeedsRunThroughEveryTarget) {
  // Leading byte escapes stand in a literal of their own because a hex escape takes every hex
  // digit after it: "\x10BT" would swallow the B. Several seeds end inside an open string or
  // array, or hold numbers such as 1e400, beyond a double's range.
  const std::string seeds[] = {
      "",
      "\x10" "BT /F1 12 Tf 100 700 Td (AB) Tj ET",
      "\x20" "q 1 0 0 1 10 10 cm BT /F2 50 Tf 0 0 Td [(A) -500 (B)] TJ 10 TL T* (A) ' ET Q",
      "\x08" "BT /F1 9 Tf 2 Tc 3 Tw 80 Tz 1 0 0 1 50 60 Tm <4142> Tj /C3 cs 0 0 0 sc (A\\101) Tj 3 Tr (A) Tj ET",
      "\x02" "[[[[(a(b)c)]]]] <</Type>> 1.2.3 -.5 d0 % comment\n(\\777\\0053",
      "\xFF" + std::string(100, '[') + "(A) Tj" + std::string(3000, '(') + "\\",
      "\x01" "BT /F2 1e308 Tf 99999999999999999999 0 Td (AAAA) Tj -1e308 Tz ET",
      "q 100 0 0 50 72 600 cm /Im1 Do Q Q Q /X Do 1e400 0 0 1 0 0 cm Do",
      "<< /A << /B 1 >> >> > [ ( ] ) ] <2F4 /Y Do",
      "+.-. -+1 ." + std::string(500, '9') + " 0 0 1 0 0 cm /Z Do",
  };
  for (const std::string& seed : seeds) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(seed.data());
    // Zero only shows that the target ran to its end.
    EXPECT_EQ(fuzzContentTokens(data, seed.size()), 0);
    EXPECT_EQ(fuzzTextInterpreter(data, seed.size()), 0);
    EXPECT_EQ(fuzzContentPlacements(data, seed.size()), 0);
  }
}

}  // namespace
