#pragma once
// The text of a hang report and the name of its file.

#include <string>
#include <vector>

#include <QDateTime>

namespace watchdog {

// What a report says about the running program.
struct ProgramFacts {
  std::string version;      // "" is written "?"
  std::string buildNumber;  // "" is written "?"
  long long pid = 0;
  std::string architecture;

  static ProgramFacts current();
};

// A first report (its header, then the frames) or a follow-up ("---" and one line, then the frames); the
// frames are numbered from 0, or replaced by one line when the capture failed. The text ends with its last
// line, a line feed and an empty line, so that a follow-up appended to it stands apart. The stall is
// written with one decimal whatever the user's locale.
std::string composeHangReport(const QDateTime& date, bool followUp, const std::vector<std::string>& frameLines,
                              bool captured, double stallSeconds, const ProgramFacts& facts);

// "RAVAvidir-hang-2026-12-15T10-26-59Z.txt" for the date in UTC; from ordinal 2 on, "...Z-2.txt" and so on.
std::string hangReportFileName(const QDateTime& date, int ordinal = 1);

}  // namespace watchdog
