/*
 * Turns an errno value into a translated sentence, looking at the target's folder only when
 * permission was refused.
 */
#include "document/WriteFailureReason.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>

namespace document {

namespace {

// A folder whose mode lets nobody write is read-only to everyone, not only to this user.
bool folderWritableByNobody(const QString& target) {
  struct stat folder {};
  // A folder that cannot be examined counts as writable by somebody, so the message falls back to
  // missing permission.
  if (::stat(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), &folder) != 0) return false;
  // Mode 0555 has no write bit and gives true; 0755 lets its owner write and gives false.
  return (folder.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

QString plainWriteFailureReason(int code, const QString& target) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return QObject::tr("The disk is full.");
    case EFBIG:
      return QObject::tr("The file is too large for this disk.");
    case EROFS:
      return QObject::tr("The folder is read-only.");
    case EACCES:
    case EPERM:
      return folderWritableByNobody(target) ? QObject::tr("The folder is read-only.")
                                            : QObject::tr("You do not have permission to write here.");
    default:
      return {};
  }
}

}  // namespace document
