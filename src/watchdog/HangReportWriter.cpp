#include "watchdog/HangReportWriter.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"
#include "platform/core/StateFolder.h"
#include "watchdog/HangReport.h"

namespace watchdog {
namespace {

// Enough for every report of one second; a name taken by this many files is a sign of something else.
constexpr int kMaxNamesPerSecond = 100;

// The file's text, or nothing when it cannot be read or is not valid UTF-8.
std::optional<std::string> readUtf8(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  (void)QString(decoder(bytes));
  if (decoder.hasError()) return std::nullopt;
  return bytes.toStdString();
}

// Reports are private to the user, whatever the file they replace allowed.
core::AtomicWriteResult writeWhole(const std::string& path, const std::string& text, core::AtomicWriteOptions::Existing existing) {
  const core::ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return core::writeFileAtomically(path, bytes, {core::AtomicWriteOptions::Permissions::ownerOnly, existing});
}

std::string cannotWrite(const std::string& path, const core::AtomicWriteResult& result) {
  return "Cannot write " + path + ": " + result.reason;
}

// A first report takes the first free name of its second; a name taken meanwhile, by another process, is
// never replaced: the next one is tried.
std::optional<std::string> writeNewReport(const std::string& text, const QDateTime& date, std::string* error) {
  const std::optional<std::string> folder = core::stateFolder(error);
  if (!folder) return std::nullopt;
  for (int ordinal = 1; ordinal <= kMaxNamesPerSecond; ++ordinal) {
    std::string path = *folder + "/" + hangReportFileName(date, ordinal);
    const core::AtomicWriteResult result = writeWhole(path, text, core::AtomicWriteOptions::Existing::keep);
    if (result) return path;
    if (result.status == core::AtomicWriteResult::Status::failed) {
      *error = cannotWrite(path, result);
      return std::nullopt;
    }
  }
  *error = "Every report name for " + hangReportFileName(date) + " is taken in " + *folder;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> writeHangReport(const std::string& text, bool followUp, const QDateTime& date,
                                           std::optional<std::string>& reportPath) {
  std::string error;
  std::optional<std::string> written;
  if (followUp && reportPath) {
    std::string whole = text;
    if (const std::optional<std::string> previous = readUtf8(*reportPath)) whole = *previous + text;
    const core::AtomicWriteResult result = writeWhole(*reportPath, whole, core::AtomicWriteOptions::Existing::replace);
    if (result)
      written = reportPath;
    else
      error = cannotWrite(*reportPath, result);
  } else {
    written = writeNewReport(text, date, &error);
    if (written) reportPath = written;
  }
  if (written) return written;
  if (lcHangWatchdog().isCriticalEnabled()) {
    qCCritical(lcHangWatchdog).noquote() << "Main-thread stall report failed:" << QString::fromStdString(error);
  }
  return std::nullopt;
}

}  // namespace watchdog
