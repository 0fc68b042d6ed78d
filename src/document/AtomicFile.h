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

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "document/FileStamp.h"
#include "platform/core/Bytes.h"

namespace document {

class FileWriteError : public std::runtime_error {
 public:
  // `code`: the errno behind the failure, 0 when there is none; `target`: the file that was to be replaced.
  FileWriteError(const std::string& what, int code = 0, QString target = {})
      : std::runtime_error(what), code_(code), target_(std::move(target)) {}
  int code() const { return code_; }
  const QString& target() const { return target_; }

 private:
  int code_;
  QString target_;
};

// The file a write to `path` replaces: the end of its chain of symbolic links, else `path` itself.
QString resolvedWriteTarget(const QString& path);

// Throws FileWriteError with the reason when the bytes could not be written; the target is then unchanged.
// Returns the stamp of the file written (none when it could not be read back).
std::optional<FileStamp> writeFileAtomically(const QString& path, core::ByteView bytes);
// The same for a file made of several runs of bytes, written one after the other as one file, so that a
// file that begins with bytes already held is never copied into one buffer first.
std::optional<FileStamp> writeFileAtomically(const QString& path, std::span<const core::ByteView> parts);

}  // namespace document
