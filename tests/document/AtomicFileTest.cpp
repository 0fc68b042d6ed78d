/*
 * Checks document::writeFileAtomically against real files: a target must end up with its new bytes
 * complete or keep its old ones, and its permissions and symbolic links must survive. The tests
 * mostly follow one path: fill a target from pattern, call the writer, then compare the bytes, the
 * mode and the folder's listing, where a leftover temporary file would show. Failures are provoked
 * with permission bits, link loops, a folder in the file's place and a lowered file-size limit,
 * and have to surface as FileWriteError.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>

#include "support/Unprivileged.h"
#include "document/AtomicFile.h"
#include "platform/core/Bytes.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using document::writeFileAtomically;

// The shifted term breaks the 256-byte cycle that i * 31 alone would have, so neighbouring
// 512-byte blocks written in the wrong order show up. With seed 1, bytes 0 and 256 are both 1, but
// byte 512 is 2. Different seeds differ at every position, so old and new contents cannot be
// confused.
core::Bytes pattern(std::size_t size, std::uint8_t seed) {
  core::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 9));
  return bytes;
}

// The mask drops the file-type bits: a regular file's 0100640 becomes 0640. If stat fails, the
// zeroed struct makes the result 0 on top of the failed expectation.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  // directory_iterator promises no order, and callers compare whole lists. Sorting goes by byte
  // value, which puts "later.pdf" before a name starting with a Greek letter.
  std::sort(names.begin(), names.end());
  return names;
}

QString q(const std::string& path) { return QString::fromStdString(path); }

// Whether the write throws FileWriteError once files may grow no larger than 1 MiB, as on a full disk.
bool failsOnAFullDisk(const std::function<void()>& write) {
  struct rlimit saved {};
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, so the saved value can be put back
  // without privileges.
  limited.rlim_cur = 1 << 20;
  // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
  // the write returns an error instead.
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Stays false when the limit cannot be set, so a caller expecting true fails instead of passing
  // untested.
  bool threw = false;
  if (setrlimit(RLIMIT_FSIZE, &limited) == 0) {
    try {
      write();
    } catch (const document::FileWriteError&) {
      threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
  }
  std::signal(SIGXFSZ, previousHandler);
  return threw;
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
  testsupport::TempDir dir;
  for (mode_t mode : {0600, 0640, 0604, 0755}) {
    // The mode appears in decimal, 0600 giving Zeugnis-384.pdf, so each round has its own file and
    // four of them count in the final listing.
    const std::string path = dir.file("Zeugnis-" + std::to_string(mode) + ".pdf");
    testsupport::writeBytes(path, pattern(100, 1));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    writeFileAtomically(q(path), pattern(5000, 2));
    EXPECT_EQ(testsupport::readBytes(path), pattern(5000, 2));
    EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
  }
  // A new file gets 0666 less the umask, like any file the user's programs make.
  const mode_t mask = umask(022);
  // The umask can only be read by setting it, so the old value goes back at once. With 022, the
  // new file should have 0644.
  umask(mask);
  const std::string fresh = dir.file("new.pdf");
  writeFileAtomically(q(fresh), pattern(10, 3));
  EXPECT_EQ(modeOf(fresh), 0666 & ~mask);
  // Nothing but the targets is left in the folder.
  EXPECT_EQ(namesIn(dir.path()).size(), 5u);
}

TEST(AtomicFile, WritesThroughSymbolicLinks) {
  testsupport::TempDir dir;
  fs::create_directory(dir.file("real"));
  const std::string target = dir.file("real/Ελληνικά.pdf");
  testsupport::writeBytes(target, pattern(300, 4));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  // A relative link, and a link to that link.
  fs::create_symlink("real/Ελληνικά.pdf", dir.file("link.pdf"));
  fs::create_symlink(dir.file("link.pdf"), dir.file("link-to-link.pdf"));

  writeFileAtomically(q(dir.file("link.pdf")), pattern(7000, 5));
  EXPECT_TRUE(fs::is_symlink(dir.file("link.pdf")));
  // The link's text is still relative, so the link itself was neither replaced nor rewritten.
  EXPECT_EQ(fs::read_symlink(dir.file("link.pdf")), "real/Ελληνικά.pdf");
  EXPECT_EQ(testsupport::readBytes(target), pattern(7000, 5));
  EXPECT_EQ(modeOf(target), 0640u);

  // Eight bytes after 7000: a target that was not shortened would show its old tail.
  writeFileAtomically(q(dir.file("link-to-link.pdf")), pattern(8, 6));
  EXPECT_TRUE(fs::is_symlink(dir.file("link-to-link.pdf")));
  EXPECT_EQ(testsupport::readBytes(target), pattern(8, 6));

  // A link to a file not there yet makes the file where the link points.
  fs::create_symlink("real/later.pdf", dir.file("dangling.pdf"));
  writeFileAtomically(q(dir.file("dangling.pdf")), pattern(9, 7));
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling.pdf")));
  EXPECT_EQ(testsupport::readBytes(dir.file("real/later.pdf")), pattern(9, 7));

  // A loop of links is refused and creates nothing.
  fs::create_symlink("loop-b", dir.file("loop-a"));
  fs::create_symlink("loop-a", dir.file("loop-b"));
  EXPECT_THROW(writeFileAtomically(q(dir.file("loop-a")), pattern(9, 7)), document::FileWriteError);
  EXPECT_EQ(namesIn(dir.file("real")), (std::vector<std::string>{"later.pdf", "Ελληνικά.pdf"}));
}

TEST(AtomicFile, ReadOnlyFolderLeavesTheOriginalAlone) {
  documenttest::TestFolder dir;
  std::string folder = dir.path;
  // Permission bits do not hold back root, for whom the write below would succeed.
  if (documenttest::ranUnprivilegedElsewhere(folder)) return;
  const std::string sub = folder + "/locked";
  fs::create_directory(sub);
  const std::string path = sub + "/Arkusz.pdf";
  testsupport::writeBytes(path, pattern(4096, 8));
  // Without write permission the folder takes no new or renamed entries, yet the file inside stays
  // writable. A fallback that overwrote it directly would be caught by the byte comparison below.
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
  try {
    writeFileAtomically(q(path), pattern(100000, 9));
    ADD_FAILURE() << "the write into a read-only folder succeeded";
  } catch (const document::FileWriteError& error) {
    EXPECT_NE(std::string(error.what()).find("Arkusz.pdf"), std::string::npos) << error.what();
  }
  // Write permission returns before the checks, since entries cannot be removed from a locked
  // folder. ADD_FAILURE does not end the test, so this line is reached on either outcome.
  chmod(sub.c_str(), 0755);
  EXPECT_EQ(testsupport::readBytes(path), pattern(4096, 8));
  EXPECT_EQ(namesIn(sub), std::vector<std::string>{"Arkusz.pdf"});
}

TEST(AtomicFile, ReadOnlyFileIsNotReplaced) {
  documenttest::TestFolder dir;
  std::string folder = dir.path;
  if (documenttest::ranUnprivilegedElsewhere(folder)) return;
  const std::string path = folder + "/read-only.pdf";
  testsupport::writeBytes(path, pattern(64, 10));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Renaming over a file needs write permission on the folder only, so the system would allow this
  // replacement; the refusal has to come from the writer.
  EXPECT_THROW(writeFileAtomically(q(path), pattern(64, 11)), document::FileWriteError);
  EXPECT_EQ(testsupport::readBytes(path), pattern(64, 10));
  EXPECT_EQ(modeOf(path), 0444u);
}

// A full disk half-way through: the file-size limit makes the temporary file's writes fail after 1 MiB.
TEST(AtomicFile, WriteFailingHalfWayLeavesTheOriginalByteIdentical) {
  testsupport::TempDir dir;
  const std::string path = dir.file("big.pdf");
  const core::Bytes original = pattern(200000, 12);
  testsupport::writeBytes(path, original);

  // The new content is 3145728 bytes against a limit of 1048576, so about a third fits. The
  // 200000-byte original was written before the limit applied.
  EXPECT_TRUE(failsOnAFullDisk([&] { writeFileAtomically(q(path), pattern(3 << 20, 13)); }));
  EXPECT_EQ(testsupport::readBytes(path), original);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"big.pdf"});
}

// A file given as runs of bytes is the same file as the runs joined, empty runs included.
TEST(AtomicFile, RunsOfBytesMakeTheSameFileAsOneBuffer) {
  testsupport::TempDir dir;
  const core::Bytes whole = pattern(70000, 15);
  const core::ByteView all(whole);
  // The views point into whole, which has to outlive them. The cuts cover all 70000 bytes without
  // gap or overlap, as in 1 + 20000 + 49999.
  const std::vector<std::vector<core::ByteView>> splits = {
      {all}, {all.first(50000), all.subspan(50000)}, {core::ByteView(), all, core::ByteView()},
      {all.first(1), all.subspan(1, 20000), all.subspan(20001)}};
  for (std::size_t k = 0; k < splits.size(); ++k) {
    const std::string path = dir.file("runs-" + std::to_string(k) + ".pdf");
    testsupport::writeBytes(path, pattern(10, 16));
    writeFileAtomically(q(path), splits[k]);
    EXPECT_EQ(testsupport::readBytes(path), whole) << k;
  }
  EXPECT_EQ(namesIn(dir.path()).size(), splits.size());
}

// The disk fills while the second run is written: the file keeps its old bytes and no temporary is left.
TEST(AtomicFile, WriteOfRunsFailingInTheSecondLeavesTheOriginalByteIdentical) {
  testsupport::TempDir dir;
  const std::string path = dir.file("runs.pdf");
  const core::Bytes original = pattern(200000, 17);
  testsupport::writeBytes(path, original);
  // The head's 600000 bytes fit under the 1048576 limit, leaving room for 448576 of the tail's
  // 2097152.
  const core::Bytes head = pattern(600000, 18), tail = pattern(2 << 20, 19);

  const std::array<core::ByteView, 2> runs{core::ByteView(head), core::ByteView(tail)};
  EXPECT_TRUE(failsOnAFullDisk([&] { writeFileAtomically(q(path), runs); }));
  EXPECT_EQ(testsupport::readBytes(path), original);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"runs.pdf"});
}

TEST(AtomicFile, FolderInPlaceOfTheFileIsRefused) {
  testsupport::TempDir dir;
  fs::create_directory(dir.file("Report.pdf"));
  EXPECT_THROW(writeFileAtomically(q(dir.file("Report.pdf")), pattern(10, 14)), document::FileWriteError);
  // Here the parent folder does not exist, and the writer is expected to throw.
  EXPECT_THROW(writeFileAtomically(q(dir.file("missing/Report.pdf")), pattern(10, 14)), document::FileWriteError);
  EXPECT_TRUE(fs::is_directory(dir.file("Report.pdf")));
}

}  // namespace
