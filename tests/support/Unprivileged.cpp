#include "support/Unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/TestSupport.h"

namespace documenttest {

namespace {

constexpr const char* kChildFolder = testsupport::kUnprivilegedFolderVariable;
constexpr uid_t kNobody = 65534;

}  // namespace

const char* unprivilegedChildFolder() { return std::getenv(kChildFolder); }

TestFolder::TestFolder() {
  if (const char* childFolder = unprivilegedChildFolder()) {
    path = childFolder;
    return;
  }
  // The child that gives up root must reach the folder: the build folder may sit below one that only root
  // may enter, /tmp never does.
  temp_ = geteuid() == 0 ? std::make_unique<testsupport::TempDir>("/tmp") : std::make_unique<testsupport::TempDir>();
  path = temp_->path();
}

bool ranUnprivilegedElsewhere(std::string& folder) {
  if (const char* childFolder = std::getenv(kChildFolder)) {
    folder = childFolder;
    if (geteuid() == 0) {
      EXPECT_EQ(setgid(kNobody), 0);
      EXPECT_EQ(setuid(kNobody), 0);
    }
    return false;
  }
  if (geteuid() != 0) return false;
  // The child may create and delete files in the folder; the root process removes it afterwards.
  chmod(folder.c_str(), 0777);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  testsupport::ScopedEnvironment environment(kChildFolder, folder);
  const testsupport::CommandResult result = testsupport::run({"/proc/self/exe", filter});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
  return true;
}

}  // namespace documenttest
