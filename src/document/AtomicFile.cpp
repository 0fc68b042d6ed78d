#include "document/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

void writeFileAtomically(const QString& path, core::ByteView bytes) {
  writeFileAtomically(path, std::span<const core::ByteView>(&bytes, 1));
}

void writeFileAtomically(const QString& path, std::span<const core::ByteView> parts) {
  const QString target = resolvedWriteTarget(path);
  const QFileInfo existing(target);
  if (existing.exists() && !existing.isFile())
    throw FileWriteError(describe(path, QStringLiteral("not a regular file")));
  if (existing.exists() && !existing.isWritable())
    throw FileWriteError(describe(path, QStringLiteral("permission denied")));
  const core::AtomicWriteResult result = core::writeFileAtomically(QFile::encodeName(target).toStdString(), parts);
  if (!result) throw FileWriteError(describe(path, QString::fromStdString(result.reason)));
}

}  // namespace document
