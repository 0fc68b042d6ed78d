/*
 * Checks where the state folder lies, that it is made for its owner only, and which path the error
 * names when it cannot be made. The tests steer the location through HOME and XDG_STATE_HOME, and
 * stateFolder() gives either the path or an empty result with the reason in the string passed to
 * it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/core/StateFolder.h"
#include "support/TestSupport.h"
#include "support/TestSupport.h"

namespace {

// Looks at the path itself without following a link, and drops the file type from the mode. The
// zeroed status makes a missing path give 0, which matches no expected mode.
mode_t modeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

using testsupport::ScopedEnvironment;

TEST(StateFolder, FollowsAnAbsoluteStateHomeAndIgnoresAnythingElse) {
  testsupport::TempDir home;
  ScopedEnvironment homeEnv("HOME", home.path());
  const std::string fallback = home.path() + "/.local/state/RAVAvidir";
  struct Case {
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
      {"/var/lib/someone/state", "/var/lib/someone/state/RAVAvidir"},
      {nullptr, fallback},
      {"", fallback},
      {"relative/state", fallback},
      {"./state", fallback},
  };
  for (const Case& c : cases) {
    // Unset and empty are different states of the variable, so nullptr is passed on as nullopt and
    // not as an empty string.
    ScopedEnvironment state("XDG_STATE_HOME", c.value ? std::optional<std::string>(c.value) : std::nullopt);
    EXPECT_EQ(core::stateFolderPath(), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(StateFolder, IsMadeWithMissingParentsForThisUserOnly) {
  testsupport::TempDir home;
  ScopedEnvironment homeEnv("HOME", home.path());
  // A value from the user's session would win over HOME and lead the test to the real state
  // folder.
  ScopedEnvironment state("XDG_STATE_HOME", std::nullopt);
  ::umask(022);
  // Under a umask of 022 a folder made with mode 0777 ends up as 0755, so the 0700 below cannot
  // come from the umask.
  const auto folder = core::stateFolder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, home.path() + "/.local/state/RAVAvidir");
  EXPECT_EQ(modeOf(*folder), 0700u);
  EXPECT_EQ(modeOf(home.path() + "/.local/state"), 0700u);
  EXPECT_EQ(modeOf(home.path() + "/.local"), 0700u);

  // An existing folder that others could enter is narrowed.
  ASSERT_EQ(::chmod(folder->c_str(), 0755), 0);
  EXPECT_TRUE(core::stateFolder());
  EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST(StateFolder, SaysWhyWhenTheFolderCannotBeMade) {
  testsupport::TempDir temp;
  testsupport::writeBytes(temp.file("plain-file"), {'x'});
  struct Case {
    std::string stateHome;
    std::string pathInError;
  };
  // The error names the first folder that could not be made: RAVAvidir itself in the first row,
  // its parent in the second.
  const Case cases[] = {
      {temp.file("plain-file"), temp.file("plain-file/RAVAvidir")},    // the folder would sit in a file
      {temp.file("plain-file/below"), temp.file("plain-file/below")},  // so would its parent
  };
  for (const Case& c : cases) {
    ScopedEnvironment state("XDG_STATE_HOME", c.stateHome);
    std::string error;
    EXPECT_FALSE(core::stateFolder(&error)) << c.stateHome;
    EXPECT_NE(error.find(c.pathInError), std::string::npos) << error;
  }

  // The folder's own name taken by a file.
  ScopedEnvironment state("XDG_STATE_HOME", temp.path());
  testsupport::writeBytes(temp.file("RAVAvidir"), {'x'});
  std::string error;
  EXPECT_FALSE(core::stateFolder(&error));
  EXPECT_NE(error.find(temp.file("RAVAvidir")), std::string::npos) << error;
}

}  // namespace
