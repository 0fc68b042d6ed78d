#include "watchdog/HangReportWriter.h"

#include <sys/stat.h>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/core/Log.h"
#include "platform/core/StateFolder.h"
#include "watchdog/HangReport.h"

namespace watchdog {
namespace {

// Enough for every report of one second; a name taken by this many files is a sign of something else.
constexpr int kMaxNamesPerSecond = 100;

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> newReportPath(const QDateTime& date, std::string* error) {
  const std::optional<std::string> folder = core::stateFolder(error);
  if (!folder) return std::nullopt;
  for (int ordinal = 1; ordinal <= kMaxNamesPerSecond; ++ordinal) {
    std::string path = *folder + "/" + hangReportFileName(date, ordinal);
    if (!exists(path)) return path;
  }
  *error = "Every report name for " + hangReportFileName(date) + " is taken in " + *folder;
  return std::nullopt;
}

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

bool writeWhole(const std::string& path, const std::string& text, std::string* error) {
  QSaveFile file(QString::fromStdString(path));
  const bool ok = file.open(QIODevice::WriteOnly) &&
                  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                  file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.commit();
  if (!ok) *error = "Cannot write " + path + ": " + file.errorString().toStdString();
  return ok;
}

}  // namespace

std::optional<std::string> writeHangReport(const std::string& text, bool followUp, const QDateTime& date,
                                           std::optional<std::string>& reportPath) {
  std::string error;
  std::optional<std::string> path;
  std::string whole = text;
  if (followUp && reportPath) {
    path = reportPath;
    if (const std::optional<std::string> previous = readUtf8(*path)) whole = *previous + text;
  } else {
    path = newReportPath(date, &error);
    if (path) reportPath = path;
  }
  if (path && writeWhole(*path, whole, &error)) return path;
  if (lcHangWatchdog().isCriticalEnabled()) {
    qCCritical(lcHangWatchdog).noquote() << "Main-thread stall report failed:" << QString::fromStdString(error);
  }
  return std::nullopt;
}

}  // namespace watchdog
