#pragma once
// Writes a document's file with the program's one atomic writer (platform/core/AtomicFile.h), under the
// rules of saving a document:
//
// A symbolic link is written through: the file it points to is replaced and the link stays a link. The
// replaced file keeps its permission bits; a new file gets the usual 0666 less the umask. A target that
// exists but may not be written is refused rather than replaced behind the user's back.
//
// Any thread.

#include <QString>

#include <span>
#include <stdexcept>

#include "platform/core/Bytes.h"

namespace document {

class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file a write to `path` replaces: the end of its chain of symbolic links, else `path` itself.
QString resolvedWriteTarget(const QString& path);

// Throws FileWriteError with the reason when the bytes could not be written; the target is then unchanged.
void writeFileAtomically(const QString& path, core::ByteView bytes);
// The same for a file made of several runs of bytes, written one after the other as one file, so that a
// file that begins with bytes already held is never copied into one buffer first.
void writeFileAtomically(const QString& path, std::span<const core::ByteView> parts);

}  // namespace document
