/*
 * Builds the text of a main-thread hang report and the name for its file, purely from the values
 * passed in. Both take their time from the same UTC formatting, so equal dates give the same
 * second in the header and the name. Nothing is written to disk here.
 */
#include "watchdog/HangReport.h"

#include <unistd.h>

#include <cstdio>

#include <QSysInfo>

#include "platform/core/Numbers.h"

namespace watchdog {
namespace {

std::string orUnknown(const std::string& value) { return value.empty() ? "?" : value; }

// ISO 8601 internet date-time in UTC to the second: "2026-12-15T10:26:59Z".
std::string utcDateTime(const QDateTime& date) {
  const QDateTime utc = date.toUTC();
  return utc.addMSecs(-utc.time().msec()).toString(Qt::ISODate).toStdString();
}

}  // namespace

// The version and build number are fixed when the program is built, while the process id is asked
// for at each call. The architecture is the one Qt was built for, which can differ from the
// machine's own.
ProgramFacts ProgramFacts::current() {
  return ProgramFacts{RAVAVIDIR_VERSION, RAVAVIDIR_BUILD_NUMBER, static_cast<long long>(::getpid()),
                      QSysInfo::buildCpuArchitecture().toStdString()};
}

std::string composeHangReport(const QDateTime& date, bool followUp, const std::vector<std::string>& frameLines,
                              bool captured, double stallSeconds, const ProgramFacts& facts) {
  const std::string stall = core::formatFixed(stallSeconds, 1);
  std::vector<std::string> lines;
  if (followUp) {
    lines = {"---", "Follow-up after " + stall + "s. The main queue still had not run the watchdog ping."};
  } else {
    lines = {
        "RAV Avidir main-thread hang",
        "When: " + utcDateTime(date),
        "Version: " + orUnknown(facts.version) + " (" + orUnknown(facts.buildNumber) + ")",
        "PID: " + std::to_string(facts.pid),
        "Arch: " + facts.architecture,
        "Stall: " + stall + "s since a main-queue ping was posted.",
        "The main thread was interrupted only to copy its stack. Frames are unwound with libunwind, "
        "symbolicated with libdw.",
    };
  }
  if (captured) {
    for (std::size_t i = 0; i < frameLines.size(); ++i) {
      char index[16];
      // Padded to two places so that frames 0 to 99 line up: " 7  " above "12  ".
      std::snprintf(index, sizeof index, "%2d  ", static_cast<int>(i));
      lines.push_back(index + frameLines[i]);
    }
  } else {
    lines.push_back("Stack capture failed (signal not delivered or unwinding failed).");
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text + "\n";
}

std::string hangReportFileName(const QDateTime& date, int ordinal) {
  std::string stamp = utcDateTime(date);
  // Some file systems refuse colons in names, so 10:26:59 becomes 10-26-59.
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  const std::string suffix = ordinal > 1 ? "-" + std::to_string(ordinal) : "";
  return "RAVAvidir-hang-" + stamp + suffix + ".txt";
}

}  // namespace watchdog
