// Builds the appearance replay's fuzz entry into the test suite and replays seed streams through it, so
// that it compiles and runs in every build, not only in the clang fuzzing build.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzzAppearanceReplay
#include "../../fuzz/AppearanceReplayFuzzer.cpp"
#undef LLVMFuzzerTestOneInput

namespace forms {
namespace {

TEST(FuzzReplay, SeedStreamsRunThroughTheReplay) {
  std::vector<std::string> seeds = {
      "",
      "BT /F1 12 Tf 0 g 10 5 Td (Hi) Tj ET",
      "q 1 0 0 rg 10 10 100 20 re W n BT /Helv 0 Tf [(A) -500 (B)] TJ 0 -14 TD (x) ' T* <FEFF00410042> Tj ET Q",
      "BT /C 9 Tf <00030004> Tj 1 0 0 12 5 6 Tm 50 Tz 2 Tc 3 Tw (a\\(b\\)c\\101) Tj ET",
      "BT /F 1e308 Tf 1e308 0 0 1e308 1e308 1e308 Tm 1e308 Tc (\xff\xff\xff) Tj ET",
      "BT /F 5 Tf [" + std::string(3000, '[') + "(x)",
      std::string(4000, '(') + "BT /F 5 Tf",
      "<FEFF" + std::string(999, 'D') + "> Tj %" + std::string(100, '\r'),
  };
  for (const std::string& seed : seeds) {
    SCOPED_TRACE(seed.substr(0, 60));
    EXPECT_EQ(fuzzAppearanceReplay(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()), 0);
  }
}

}  // namespace
}  // namespace forms
