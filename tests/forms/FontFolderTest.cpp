/*
 * Checks where the font folder is made, with which permissions, when it is refused, and how
 * leftovers of ended processes are removed. The folder tests work on a real file system: they
 * prepare the base folder given by PrivateFontFolder, call fontFolder() and look at the result.
 * Whatever a test puts there has to be in place before that call, which creates the folder and
 * sweeps the base on first use. The last part checks file names, which need no folder.
 */
#include "forms/FontFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "PrivateFontFolder.h"
#include "forms/StaleFontFolders.h"

namespace forms::DocumentFont {
namespace {

// lstat reports on a link itself, not on its target. The mask drops the file type: a folder's
// 040700 becomes 0700.
mode_t modeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

std::string parentOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

TEST(FontFolder, IsAFolderOfThisProcessInTheRuntimeFolderForThisUserOnly) {
  formstest::PrivateFontFolder folder;
  ::umask(022);
  const auto made = fontFolder();
  ASSERT_TRUE(made);
  EXPECT_EQ(parentOf(*made), folder.baseFolder());
  // A second call gives the same folder and does not make another.
  EXPECT_EQ(fontFolder(), made);
  EXPECT_EQ(modeOf(folder.baseFolder()), 0700u);
  EXPECT_EQ(modeOf(*made), 0700u);
}

TEST(FontFolder, NarrowsAnExistingFolderToThisUser) {
  formstest::PrivateFontFolder folder;
  // mkdir's mode is cut down by the umask, so the chmod after it is what makes the folder open to
  // everyone.
  ASSERT_EQ(::mkdir(folder.baseFolder().c_str(), 0755), 0);
  ::chmod(folder.baseFolder().c_str(), 0777);
  const auto made = fontFolder();
  ASSERT_TRUE(made);
  EXPECT_EQ(parentOf(*made), folder.baseFolder());
  EXPECT_EQ(modeOf(folder.baseFolder()), 0700u);
}

TEST(FontFolder, RefusesALinkOrAFileInItsPlace) {
  formstest::PrivateFontFolder folder;
  testsupport::TempDir elsewhere;
  // The target is a proper folder of this user, so the refusal is due to the link alone.
  std::filesystem::create_directory_symlink(elsewhere.path(), folder.baseFolder());
  EXPECT_FALSE(fontFolder());
  std::filesystem::remove(folder.baseFolder());
  testsupport::writeBytes(folder.baseFolder(), {1, 2, 3});
  EXPECT_FALSE(fontFolder());
}

TEST(FontFolder, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
  formstest::PrivateFontFolder folder;
  ASSERT_EQ(::mkdir(folder.baseFolder().c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.baseFolder().c_str(), 4242, 4242), 0);
  EXPECT_FALSE(fontFolder());
}

TEST(FontFolder, FallsBackToTheCacheFolderWithoutAnAbsoluteRuntimeFolder) {
  formstest::PrivateFontFolder runtime;
  testsupport::TempDir cache;
  testsupport::ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.path());
  testsupport::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", std::nullopt);
  for (const char* runtimeValue : {"relative/folder", ""}) {
    runtimeDir.set(runtimeValue);
    // A refused folder becomes an empty path, so the comparison fails with a message instead of
    // reading an empty optional.
    EXPECT_EQ(parentOf(fontFolder().value_or("")), cache.path() + "/RAVAvidirFonts") << runtimeValue;
  }
  runtimeDir.set(std::nullopt);
  EXPECT_EQ(parentOf(fontFolder().value_or("")), cache.path() + "/RAVAvidirFonts");
  EXPECT_EQ(modeOf(cache.path() + "/RAVAvidirFonts"), 0700u);
}

// A process id no process has now.
int endedProcessId() {
  // Signal 0 sends nothing and just tests whether the process exists. Failing with EPERM would
  // mean it exists under another user, so ESRCH is required. The caller checks for 0, which means
  // no free id was found.
  for (int id = 4'000'000; id > 1000; --id)
    if (::kill(id, 0) != 0 && errno == ESRCH) return id;
  return 0;
}

// A process folder with a font file in it, last changed `age` ago.
std::string processFolder(const std::string& base, int processId, std::chrono::hours age, unsigned random) {
  const std::string folder = base + "/" + processFolderName(processId, random);
  std::filesystem::create_directories(folder);
  testsupport::writeBytes(folder + "/1234.ttf", {0, 1, 0, 0});
  // The time is set after the file is written, because adding a file changes the folder's own
  // modification time to now.
  const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return folder;
}

TEST(FontFolder, TheFirstUseSweepsThisUsersStaleFoldersOnly) {
  formstest::PrivateFontFolder folder;
  const std::string base = folder.baseFolder();
  const int ended = endedProcessId();
  ASSERT_NE(ended, 0);
  // The last argument keeps the names apart, since several of these folders share one process id.
  const std::string crashed = processFolder(base, ended, std::chrono::hours(30), 1);
  const std::string recent = processFolder(base, ended, std::chrono::hours(2), 2);
  // The parent process is sure to have been started by someone else and is expected to be running,
  // so this folder is old but still in use.
  const std::string running = processFolder(base, ::getppid(), std::chrono::hours(30), 3);
  const std::string notOurs = base + "/keep-me";
  std::filesystem::create_directories(notOurs);
  std::string otherUsers;
  if (::geteuid() == 0) {
    // Old and of an ended process like `crashed`, so the different owner is the one reason to keep
    // it. Changing the owner needs root.
    otherUsers = processFolder(base, ended, std::chrono::hours(30), 4);
    ASSERT_EQ(::chown(otherUsers.c_str(), 4242, 4242), 0);
  }

  const auto made = fontFolder();  // the first use of this base in the process sweeps it
  ASSERT_TRUE(made);
  EXPECT_FALSE(std::filesystem::exists(crashed));
  for (const std::string& kept : {recent, running, notOurs, *made}) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  if (!otherUsers.empty()) {
    EXPECT_TRUE(std::filesystem::exists(otherUsers + "/1234.ttf"));
  }

  // A link named like a process folder is never followed.
  testsupport::TempDir target;
  testsupport::writeBytes(target.file("precious.ttf"), {1});
  const std::string link = base + "/" + processFolderName(ended, 5);
  std::filesystem::create_directory_symlink(target.path(), link);
  // With the clock moved 48 hours ahead, `recent` is 50 hours old and now counts as stale. The
  // link is left out of the count.
  EXPECT_EQ(sweepStaleFontFolders(base, std::chrono::system_clock::now() + std::chrono::hours(48)), 1);  // `recent`
  EXPECT_TRUE(std::filesystem::exists(target.file("precious.ttf")));
  EXPECT_FALSE(std::filesystem::exists(recent));
  EXPECT_TRUE(std::filesystem::exists(*made));  // this process's own
}

struct FileNameCase {
  std::uint64_t hash;
  const char* firstBytes;
  // 0 adds nothing to the name; other values follow the hash after a dash, as in "0-2.otf".
  int ordinal;
  const char* name;
};
void PrintTo(const FileNameCase& row, std::ostream* os) {
  *os << row.hash << " ";
  // Bytes that cannot be printed are shown in hex, so "\x01\x02" appears as \x1\x2. The stream
  // goes back to decimal afterwards, or the ordinal would be printed in hex too.
  for (const char* c = row.firstBytes; *c; ++c) {
    // The cast matters because isprint is undefined for negative values, which a plain char may
    // hold.
    if (std::isprint(static_cast<unsigned char>(*c))) {
      *os << *c;
    } else {
      *os << "\\x" << std::hex << int(static_cast<unsigned char>(*c)) << std::dec;
    }
  }
  *os << " " << row.ordinal << " " << row.name;
}


class FontFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FontFileName, IsTheHashAndTheKind) {
  const core::Bytes bytes = core::bytesOf(GetParam().firstBytes);
  EXPECT_EQ(fontFileName(GetParam().hash, bytes, GetParam().ordinal), GetParam().name);
}

// Four exact bytes, "OTTO", select .otf. One letter fewer, lower case or no bytes at all fall back
// to .ttf.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFileName,
    ::testing::Values(FileNameCase{123, "OTTO\x01", 0, "123.otf"}, FileNameCase{123, "true", 0, "123.ttf"},
                      FileNameCase{123, "\x01\x02", 0, "123.ttf"}, FileNameCase{123, "OTT", 0, "123.ttf"},
                      FileNameCase{123, "otto", 0, "123.ttf"}, FileNameCase{123, "", 0, "123.ttf"},
                      FileNameCase{0, "OTTO", 2, "0-2.otf"},
                      FileNameCase{std::numeric_limits<std::uint64_t>::max(), "true", 1, "18446744073709551615-1.ttf"},
                      // The most negative signed hash is written by its magnitude like any other.
                      FileNameCase{std::uint64_t(1) << 63, "true", 0, "9223372036854775808.ttf"}));

}  // namespace
}  // namespace forms::DocumentFont
