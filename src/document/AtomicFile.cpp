#include "document/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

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

  QSaveFile file(target);
  // Writing in place when the folder refuses a temporary file would give up the all-or-nothing promise.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) throw FileWriteError(describe(path, file.errorString()));
  // QSaveFile copies the replaced file's permissions onto its temporary file when it opens it.
  for (const core::ByteView part : parts) {
    const char* data = reinterpret_cast<const char*>(part.data());
    std::size_t left = part.size();
    while (left > 0) {
      const qint64 chunk = file.write(data, static_cast<qint64>(std::min<std::size_t>(left, 1 << 24)));
      if (chunk <= 0) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileWriteError(describe(path, reason));
      }
      data += chunk;
      left -= static_cast<std::size_t>(chunk);
    }
  }
  if (!file.commit()) throw FileWriteError(describe(path, file.errorString()));
}

}  // namespace document
