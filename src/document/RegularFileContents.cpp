#include "document/RegularFileContents.h"

#include <sys/stat.h>

#include <QFile>

#include "document/FileStamp.h"
#include "platform/core/InputLimits.h"

namespace document {

namespace {

bool isRegularFileWeRead(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_size <= core::limits::kMaxFileBytes;
}

}  // namespace

std::optional<core::Bytes> regularFileContents(const QString& path, FileStamp* read) {
  // Before opening: opening a pipe for reading waits for a writer.
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !isRegularFileWeRead(status)) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Again on the opened file, which may not be the one the path named a moment ago.
  if (::fstat(file.handle(), &status) != 0 || !isRegularFileWeRead(status)) return std::nullopt;
  core::Bytes contents(static_cast<std::size_t>(status.st_size));
  if (file.read(reinterpret_cast<char*>(contents.data()), qint64(contents.size())) != qint64(contents.size()))
    return std::nullopt;  // shrank or failed while read
  if (read) *read = FileStamp::of(status, contents);
  return contents;
}

}  // namespace document
