/*
 * Turns one detected stall into a report file and one critical log line. The captured stack is
 * reduced to addresses, each address becomes a text line, and those lines feed both the composed
 * report and the log summary. The symbolizer is a member, so tables read for one stall are still
 * there for the next.
 */
#include "watchdog/HangReporter.h"

#include <chrono>
#include <vector>

#include <QDateTime>

#include "platform/core/Log.h"
#include "watchdog/FrameFilter.h"
#include "watchdog/HangReport.h"
#include "watchdog/HangReportWriter.h"

namespace watchdog {
namespace {

// How long the main thread may take to answer the capture signal.
constexpr std::chrono::milliseconds kCaptureTimeout{500};
constexpr std::size_t kSummaryFrames = 4;

// Six frames give "a | b | c | d"; no frames give an empty string.
std::string summaryOf(const std::vector<std::string>& frameLines) {
  std::string summary;
  for (std::size_t i = 0; i < frameLines.size() && i < kSummaryFrames; ++i) {
    if (i > 0) summary += " | ";
    summary += frameLines[i];
  }
  return summary;
}

}  // namespace

void HangReporter::reportStall(const ThreadHandle& mainThread, bool followUp, double stallSeconds,
                               std::optional<std::string>& reportPath) {
  const std::vector<RawFrame> frames = captureThreadStack(mainThread, kCaptureTimeout);
  const std::vector<std::uint64_t> addresses = reportedAddresses(frames);
  std::vector<std::string> lines;
  // With no addresses the mappings are not read again, but the report is still composed and
  // written.
  if (!addresses.empty()) symbolizer_.refresh();
  for (std::uint64_t address : addresses) lines.push_back(symbolizer_.symbolicateAddress(address));

  const QDateTime date = QDateTime::currentDateTimeUtc();
  const std::string text =
      composeHangReport(date, followUp, lines, !addresses.empty(), stallSeconds, ProgramFacts::current());
  const std::optional<std::string> written = writeHangReport(text, followUp, date, reportPath);

  // The report is written by now, so disabling this category drops only the log line.
  if (!lcHangWatchdog().isCriticalEnabled()) return;
  const QString path = written ? QString::fromStdString(*written) : QStringLiteral("(not written)");
  const QString summary = QString::fromStdString(summaryOf(lines));
  const qint64 seconds = static_cast<qint64>(stallSeconds);
  // Path and summary go into one arg() call, which substitutes both in a single pass: a "%3"
  // inside the path is not taken for a placeholder.
  if (followUp) {
    qCCritical(lcHangWatchdog).noquote()
        << QStringLiteral("Main thread still stalled after %1s. %2 %3").arg(seconds).arg(path, summary);
  } else {
    qCCritical(lcHangWatchdog).noquote()
        << QStringLiteral("Main thread stalled for %1s. %2 %3").arg(seconds).arg(path, summary);
  }
}

}  // namespace watchdog
