// The one atomic writer: whole files or none, the permissions the caller asks for, and names it must not take.
// Its callers' own rules (links, refusals, reports' names) are tested with them.

#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core::AtomicWriteOptions;
using Status = core::AtomicWriteResult::Status;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string file(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& item : fs::directory_iterator(folder_)) found.push_back(item.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string folder_;
};

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t modeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

core::AtomicWriteResult write(const std::string& path, const std::string& text, AtomicWriteOptions options = {}) {
  return core::writeFileAtomically(path, core::bytesOf(text), options);
}

TEST_F(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
  const std::string path = file("Łódź.ttf");
  ASSERT_TRUE(write(path, "first version, longer"));
  ASSERT_TRUE(write(path, "second"));
  EXPECT_EQ(read(path), "second");
  EXPECT_EQ(names(), std::vector<std::string>{"Łódź.ttf"});

  const auto missingFolder = write(file("missing/f.ttf"), "x");
  EXPECT_EQ(missingFolder.status, Status::failed);
  EXPECT_EQ(missingFolder.reason, "No such file or directory");
  EXPECT_EQ(write(folder_ + "/", "x").status, Status::failed);
}

TEST_F(AtomicFile, OwnerOnlyFilesAreNeverReadableByOthers) {
  const AtomicWriteOptions ownerOnly{AtomicWriteOptions::Permissions::ownerOnly};
  const mode_t saved = ::umask(0);
  ASSERT_TRUE(write(file("new.txt"), "report", ownerOnly));
  const std::string wide = file("wide.txt");
  ASSERT_TRUE(write(wide, "open to all"));
  ::umask(saved);
  EXPECT_EQ(modeOf(file("new.txt")), 0600u);
  EXPECT_EQ(modeOf(wide), 0666u);
  ASSERT_TRUE(write(wide, "now private", ownerOnly));
  EXPECT_EQ(modeOf(wide), 0600u);
  EXPECT_EQ(read(wide), "now private");
}

// The hang reports' rule: a name already taken, by a file or a link that points nowhere, is left alone.
TEST_F(AtomicFile, KeepingExistingFilesLeavesATakenNameAlone) {
  const AtomicWriteOptions keep{AtomicWriteOptions::Permissions::keepOrUsual, AtomicWriteOptions::Existing::keep};
  ASSERT_TRUE(write(file("taken.txt"), "older"));
  fs::create_symlink("nowhere.txt", file("dangling.txt"));

  EXPECT_EQ(write(file("taken.txt"), "newer", keep).status, Status::nameTaken);
  EXPECT_EQ(write(file("dangling.txt"), "newer", keep).status, Status::nameTaken);
  EXPECT_EQ(read(file("taken.txt")), "older");
  EXPECT_TRUE(fs::is_symlink(file("dangling.txt")));
  EXPECT_FALSE(fs::exists(file("nowhere.txt")));

  EXPECT_TRUE(write(file("free.txt"), "first", keep));
  EXPECT_EQ(read(file("free.txt")), "first");
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling.txt", "free.txt", "taken.txt"}));
}

TEST_F(AtomicFile, RunsOfBytesAreWrittenInOrder) {
  const core::Bytes head = core::bytesOf("%PDF-1.7\n"), body(3 << 20, 'x'), tail = core::bytesOf("%%EOF\n");
  const core::ByteView runs[] = {head, core::ByteView(), body, tail};
  ASSERT_TRUE(core::writeFileAtomically(file("joined.pdf"), runs));
  EXPECT_EQ(read(file("joined.pdf")), "%PDF-1.7\n" + std::string(3 << 20, 'x') + "%%EOF\n");
}

}  // namespace

// A process killed while saving leaves its temporary file behind; the next write of that file removes it, but
// only when it is older than this process (another program may be writing one now) and named as ours.
TEST_F(AtomicFile, NextWriteRemovesTemporariesAKilledWriterLeft) {
  const std::string path = file("Duży plik.pdf");
  ASSERT_TRUE(write(path, "old"));
  const std::string stale = file(".Duży plik.pdf.0123456789abcdef");
  const std::string fresh = file(".Duży plik.pdf.fedcba9876543210");
  const std::string otherFile = file(".Inny.pdf.0123456789abcdef");
  const std::string notOurs = file(".Duży plik.pdf.backup");
  for (const std::string& name : {stale, fresh, otherFile, notOurs}) std::ofstream(name) << "half a file";
  // Last changed a day ago: before this process began.
  const timespec dayAgo{::time(nullptr) - 86400, 0};
  const timespec times[2] = {dayAgo, dayAgo};
  for (const std::string& name : {stale, otherFile, notOurs}) ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);

  ASSERT_TRUE(write(path, "new"));
  EXPECT_EQ(read(path), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{".Duży plik.pdf.backup", ".Duży plik.pdf.fedcba9876543210",
                                               ".Inny.pdf.0123456789abcdef", "Duży plik.pdf"}));
}

// Owner and group stay those of the file replaced: a save by an administrator of a user's file leaves it the
// user's. Giving a file away takes root.
TEST_F(AtomicFile, ReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string path = file("Wniosek.pdf");
  ASSERT_TRUE(write(path, "old"));
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(write(path, "new"));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // An owner-only private file is this process's own whatever it replaced.
  ASSERT_TRUE(write(path, "private", {AtomicWriteOptions::Permissions::ownerOnly}));
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, ::geteuid());
}
