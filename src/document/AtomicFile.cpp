#include "document/AtomicFile.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <system_error>

#include "platform/core/AtomicFile.h"

namespace document {

namespace {

// Links are followed by hand, not by canonicalFilePath, so that a link to a file that does not exist yet
// still names where the file goes. Bounded like the kernel's own limit on nested links.
constexpr int kMaxLinkDepth = 40;

std::string describe(const QString& path, const QString& reason) {
  return QStringLiteral("%1: %2").arg(path, reason).toStdString();
}

}  // namespace

QString resolvedWriteTarget(const QString& path) {
  QString target = QFileInfo(path).absoluteFilePath();
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    const QFileInfo info(target);
    if (!info.isSymLink()) return target;
    // symLinkTarget() is absolute, relative links resolved against the link's folder.
    target = QDir::cleanPath(info.symLinkTarget());
  }
  throw FileWriteError(describe(path, QStringLiteral("too many levels of symbolic links")));
}

std::optional<FileStamp> writeFileAtomically(const QString& path, core::ByteView bytes) {
  return writeFileAtomically(path, std::span<const core::ByteView>(&bytes, 1));
}

std::optional<FileStamp> writeFileAtomically(const QString& path, std::span<const core::ByteView> parts) {
  const QString target = resolvedWriteTarget(path);
  const QByteArray name = QFile::encodeName(target);
  const QFileInfo existing(target);
  if (existing.exists() && !existing.isFile())
    throw FileWriteError(describe(path, QStringLiteral("not a regular file")), EISDIR, target);
  // access() tells a read-only file system (EROFS) from a file this user may not write (EACCES).
  if (existing.exists() && ::access(name.constData(), W_OK) != 0) {
    const int code = errno;
    throw FileWriteError(describe(path, QString::fromStdString(std::generic_category().message(code))), code, target);
  }
  const core::AtomicWriteResult result = core::writeFileAtomically(name.toStdString(), parts);
  if (!result) throw FileWriteError(describe(path, QString::fromStdString(result.reason)), result.code, target);
  struct stat written {};
  // The file just renamed into place; should it be gone already, the next save has nothing to compare with.
  if (::stat(name.constData(), &written) != 0) return std::nullopt;
  return FileStamp::of(written, parts);
}

}  // namespace document
