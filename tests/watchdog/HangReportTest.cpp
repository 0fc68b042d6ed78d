/*
 * Compares hang reports and their file names with exact expected strings, built from fixed dates,
 * facts and frame lines. A first report opens with a header of program facts, a follow-up only
 * with a separator and the time waited. Both end in a blank line, so the two can be joined in one
 * file.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include <QTimeZone>

#include "watchdog/HangReport.h"

namespace watchdog {
namespace {

// The 730 ms are cut off, not rounded up: the expected time stays 10:26:59Z.
const QDateTime kDate(QDate(2026, 12, 15), QTime(10, 26, 59, 730), QTimeZone::utc());
const ProgramFacts kFacts{"1.4.2", "1207", 4242, "x86_64"};
const std::vector<std::string> kLines = {"0x401a2b  ravavidir  app::View::paint() + 42", "0x7f00beef  libc.so.6"};

TEST(HangReport, FirstReportFollowUpAndCaptureFailureByteForByte) {
  const std::string header =
      "RAV Avidir main-thread hang\n"
      "When: 2026-12-15T10:26:59Z\n"
      "Version: 1.4.2 (1207)\n"
      "PID: 4242\n"
      "Arch: x86_64\n"
      "Stall: 3.4s since a main-queue ping was posted.\n"
      "The main thread was interrupted only to copy its stack. Frames are unwound with libunwind, "
      "symbolicated with libdw.\n";
  const std::string frames =
      " 0  0x401a2b  ravavidir  app::View::paint() + 42\n"
      " 1  0x7f00beef  libc.so.6\n";
  EXPECT_EQ(composeHangReport(kDate, false, kLines, true, 3.44, kFacts), header + frames + "\n");

  // 30.25 is exact in binary, a tie between two decimals, and goes to the even digit: 30.2, not
  // 30.3.
  EXPECT_EQ(composeHangReport(kDate, true, kLines, true, 30.25, kFacts),
            "---\n"
            "Follow-up after 30.2s. The main queue still had not run the watchdog ping.\n" +
                frames + "\n");

  // An empty version and an empty build each become a question mark, and a failed capture puts one
  // sentence where the frames would stand.
  EXPECT_EQ(composeHangReport(kDate, false, {}, false, 3.0, ProgramFacts{"", "", 7, "x86_64"}),
            "RAV Avidir main-thread hang\n"
            "When: 2026-12-15T10:26:59Z\n"
            "Version: ? (?)\n"
            "PID: 7\n"
            "Arch: x86_64\n"
            "Stall: 3.0s since a main-queue ping was posted.\n"
            "The main thread was interrupted only to copy its stack. Frames are unwound with libunwind, "
            "symbolicated with libdw.\n"
            "Stack capture failed (signal not delivered or unwinding failed).\n"
            "\n");
}

TEST(HangReport, FramesAreNumberedInTwoColumns) {
  std::vector<std::string> lines;
  // The digits after 0x are decimal here, so frame 9 reads 0x19 and frame 47 reads 0x57.
  for (int i = 0; i < 48; ++i) lines.push_back("0x" + std::to_string(i + 10));
  const std::string text = composeHangReport(kDate, true, lines, true, 31, kFacts);
  EXPECT_NE(text.find("\n 9  0x19\n10  0x20\n"), std::string::npos);
  EXPECT_NE(text.find("\n47  0x57\n\n"), std::string::npos);
}

TEST(HangReport, AFirstReportAndItsFollowUpStandApart) {
  const std::string joined = composeHangReport(kDate, false, kLines, true, 3.0, kFacts) +
                             composeHangReport(kDate, true, kLines, true, 30.0, kFacts);
  EXPECT_NE(joined.find("  libc.so.6\n\n---\nFollow-up after 30.0s."), std::string::npos) << joined;
}

TEST(HangReport, StallIsWrittenWithAPointUnderAGermanLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  const std::string text = composeHangReport(kDate, false, kLines, true, 3.0, kFacts);
  // The locale belongs to the whole process, so it goes back before anything else runs.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_NE(text.find("\nStall: 3.0s since"), std::string::npos) << text;
}

TEST(HangReport, FileNameIsTheDateInUtcWithoutColons) {
  EXPECT_EQ(hangReportFileName(kDate), "RAVAvidir-hang-2026-12-15T10-26-59Z.txt");
  EXPECT_EQ(hangReportFileName(kDate, 2), "RAVAvidir-hang-2026-12-15T10-26-59Z-2.txt");
  EXPECT_EQ(hangReportFileName(kDate, 13), "RAVAvidir-hang-2026-12-15T10-26-59Z-13.txt");
  // The same moment seen from Warsaw.
  const QDateTime warsaw(QDate(2026, 12, 15), QTime(11, 26, 59), QTimeZone(3600));
  // 11:26:59 at an offset of 3600 s is 10:26:59 in UTC, hence the same name.
  EXPECT_EQ(hangReportFileName(warsaw), "RAVAvidir-hang-2026-12-15T10-26-59Z.txt");
}

}  // namespace
}  // namespace watchdog
