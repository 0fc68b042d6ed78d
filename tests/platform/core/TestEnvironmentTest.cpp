// Under CTest every test runs with the environment rav_test gives it; a list split on the way (the pairs are
// passed through gtest_discover_tests as one escaped list) would leave only the first pair, RAVAVIDIR_CTEST.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(TestEnvironment, CTestGivesEveryPairOfTheList) {
  if (environmentValue("RAVAVIDIR_CTEST").empty()) GTEST_SKIP() << "not started by CTest";
  EXPECT_EQ(environmentValue("QT_QPA_PLATFORM"), "offscreen");
  EXPECT_EQ(environmentValue("LC_ALL"), "C.UTF-8");
}

}  // namespace
