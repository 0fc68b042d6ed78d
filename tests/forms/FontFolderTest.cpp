#include "forms/FontFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "PrivateFontFolder.h"

namespace forms::DocumentFont {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(FontFolder, IsCreatedInTheRuntimeFolderForThisUserOnly) {
  formstest::PrivateFontFolder folder;
  ::umask(022);
  EXPECT_EQ(fontFolder(), folder.fontFolder());
  EXPECT_EQ(modeOf(folder.fontFolder()), 0700u);
}

TEST(FontFolder, NarrowsAnExistingFolderToThisUser) {
  formstest::PrivateFontFolder folder;
  ASSERT_EQ(::mkdir(folder.fontFolder().c_str(), 0755), 0);
  ::chmod(folder.fontFolder().c_str(), 0777);
  EXPECT_EQ(fontFolder(), folder.fontFolder());
  EXPECT_EQ(modeOf(folder.fontFolder()), 0700u);
}

TEST(FontFolder, RefusesALinkOrAFileInItsPlace) {
  formstest::PrivateFontFolder folder;
  testsupport::TempDir elsewhere;
  std::filesystem::create_directory_symlink(elsewhere.path(), folder.fontFolder());
  EXPECT_FALSE(fontFolder());
  std::filesystem::remove(folder.fontFolder());
  testsupport::writeBytes(folder.fontFolder(), {1, 2, 3});
  EXPECT_FALSE(fontFolder());
}

TEST(FontFolder, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
  formstest::PrivateFontFolder folder;
  ASSERT_EQ(::mkdir(folder.fontFolder().c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.fontFolder().c_str(), 4242, 4242), 0);
  EXPECT_FALSE(fontFolder());
}

TEST(FontFolder, FallsBackToTheCacheFolderWithoutAnAbsoluteRuntimeFolder) {
  formstest::PrivateFontFolder runtime;
  testsupport::TempDir cache;
  testsupport::ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.path());
  testsupport::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", std::nullopt);
  for (const char* runtimeValue : {"relative/folder", ""}) {
    runtimeDir.set(runtimeValue);
    EXPECT_EQ(fontFolder(), cache.path() + "/RAVAvidirFonts") << runtimeValue;
  }
  runtimeDir.set(std::nullopt);
  EXPECT_EQ(fontFolder(), cache.path() + "/RAVAvidirFonts");
  EXPECT_EQ(modeOf(cache.path() + "/RAVAvidirFonts"), 0700u);
}

struct FileNameCase {
  std::uint64_t hash;
  const char* firstBytes;
  int ordinal;
  const char* name;
};
void PrintTo(const FileNameCase& row, std::ostream* os) {
  *os << row.hash << " ";
  for (const char* c = row.firstBytes; *c; ++c) {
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
