/*
 * Runs writeHangReport against a temporary state folder and checks the files, their modes and the
 * log lines it leaves. The reportPath variable links the calls of one stall: a first report fills
 * it, and a follow-up given the same variable goes to the same file. When it is empty, the call
 * picks a name from the date.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <QTimeZone>

#include "LogCapture.h"
#include "support/TestSupport.h"
#include "support/TestSupport.h"
#include "watchdog/HangReportWriter.h"

namespace watchdog {
namespace {

const QDateTime kDate(QDate(2026, 12, 15), QTime(10, 26, 59), QTimeZone::utc());
const std::string kFirst = "first report\n 0  0x1\n\n";
const std::string kFollowUp = "---\nFollow-up\n 0  0x1\n\n";

mode_t modeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  // The mask drops the file type and keeps the permission bits, with setuid, setgid and sticky, so
  // an unexpected special bit fails the comparison too.
  return status.st_mode & 07777;
}

std::string readText(const std::string& path) {
  const auto bytes = testsupport::readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text) {
  testsupport::writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Reports go to a fresh state folder.
class HangReportWriter : public ::testing::Test {
 protected:
  // Must stay the first member: the environment and both paths below are built from it, in the
  // order of declaration.
  testsupport::TempDir stateHome_;
  testsupport::ScopedEnvironment env_{"XDG_STATE_HOME", stateHome_.path()};
  const std::string folder_ = stateHome_.path() + "/RAVAvidir";
  const std::string firstName_ = folder_ + "/RAVAvidir-hang-2026-12-15T10-26-59Z.txt";
};

TEST_F(HangReportWriter, AFirstReportAndItsFollowUpShareOnePrivateFile) {
  ::umask(022);
  std::optional<std::string> reportPath;
  EXPECT_EQ(writeHangReport(kFirst, false, kDate, reportPath), firstName_);
  EXPECT_EQ(reportPath, firstName_);
  // Under umask 022 the usual 0777 and 0666 would end as 0755 and 0644, so these modes show that
  // the writer asks for private ones itself.
  EXPECT_EQ(modeOf(folder_), 0700u);
  EXPECT_EQ(modeOf(firstName_), 0600u);

  // The date is 27 s later, yet the name stays: a path already set wins over the date.
  EXPECT_EQ(writeHangReport(kFollowUp, true, kDate.addSecs(27), reportPath), firstName_);
  EXPECT_EQ(readText(firstName_), kFirst + kFollowUp);
  EXPECT_EQ(modeOf(firstName_), 0600u);
}

TEST_F(HangReportWriter, AFirstReportNeverReplacesAFile) {
  // The wall clock went back, or two stalls fell in one second.
  std::filesystem::create_directories(folder_);
  writeText(firstName_, "older report\n");
  // An empty path makes each call a stall of its own, so the taken name is passed over for -2, and
  // then for -3.
  std::optional<std::string> first;
  EXPECT_EQ(writeHangReport(kFirst, false, kDate, first), folder_ + "/RAVAvidir-hang-2026-12-15T10-26-59Z-2.txt");
  std::optional<std::string> second;
  EXPECT_EQ(writeHangReport(kFirst, false, kDate, second), folder_ + "/RAVAvidir-hang-2026-12-15T10-26-59Z-3.txt");
  EXPECT_EQ(readText(firstName_), "older report\n");
  EXPECT_EQ(readText(*first), kFirst);
}

TEST_F(HangReportWriter, AFollowUpWhoseFileCannotBeReadBackStandsAlone) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
  };
  const Case cases[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
      {"not UTF-8", [](const std::string& path) { writeText(path, "first \xff\xfe report\n"); }},
  };
  for (const Case& c : cases) {
    std::optional<std::string> reportPath;
    // The second round finds the first round's file still there and gets another name, so the
    // checks below compare with first, not with firstName_.
    const auto first = writeHangReport(kFirst, false, kDate, reportPath);
    ASSERT_TRUE(first) << c.name;
    c.spoil(*first);
    EXPECT_EQ(writeHangReport(kFollowUp, true, kDate, reportPath), first) << c.name;
    // The follow-up is the whole content: unreadable old text is replaced, not appended to.
    EXPECT_EQ(readText(*first), kFollowUp) << c.name;
    EXPECT_EQ(modeOf(*first), 0600u) << c.name;
  }
}

TEST_F(HangReportWriter, AFollowUpWithoutAFirstReportStartsAFile) {
  std::optional<std::string> reportPath;
  EXPECT_EQ(writeHangReport(kFollowUp, true, kDate, reportPath), firstName_);
  EXPECT_EQ(reportPath, firstName_);
  EXPECT_EQ(readText(firstName_), kFollowUp);
}

TEST_F(HangReportWriter, AFolderOrFileThatCannotBeWrittenIsLogged) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    // Handed in as the stall's path: empty makes the writer choose a name, a set one makes it
    // reuse that file.
    std::optional<std::string> reportPath;
    std::string expectedLog;
  };
  const Case cases[] = {
      {"the folder's name is taken by a file", [&] { writeText(folder_, "x"); }, std::nullopt,
       "Main-thread stall report failed: Cannot open the folder " + folder_ + ": Not a directory"},
      {"the stall's file became a folder", [&] { std::filesystem::create_directories(firstName_); }, firstName_,
       "Main-thread stall report failed: Cannot write " + firstName_ + ": "},
  };
  for (const Case& c : cases) {
    // Clears what the case before left at this path, be it a plain file or a folder tree.
    std::filesystem::remove_all(folder_);
    c.spoil();
    // A new capture for each case, so that exactly one line can be expected.
    watchdogtest::LogCapture log;
    std::optional<std::string> reportPath = c.reportPath;
    EXPECT_FALSE(writeHangReport(kFollowUp, true, kDate, reportPath)) << c.name;
    const auto lines = log.critical();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].rfind(c.expectedLog, 0), 0u) << lines[0];
  }
}

}  // namespace
}  // namespace watchdog
