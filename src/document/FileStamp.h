#pragma once
// What the document system knows of the file a document was read from or last saved to, so that a save can
// tell whether another program has replaced or changed the file since: a sync client or a scanner writing a
// new version at the same path must not lose it to an unasked save.
//
// The file counts as the same when it is the same file (device and inode) of the same size and either its
// modification time is unchanged or, after a mere touch, its contents still hash to what was read or
// written. Any thread; compareWithFile reads the file only when the time alone changed.

#include <sys/stat.h>

#include <QString>

#include <cstdint>
#include <ctime>
#include <span>

#include "platform/core/Bytes.h"

namespace document {

// A hash of a file's bytes that any split of them into runs gives alike.
class ContentHash {
 public:
  void add(core::ByteView bytes);
  std::uint64_t value() const;

 private:
  void foldBlock(core::ByteView block);

  std::uint64_t folded_ = 0;
  std::uint64_t length_ = 0;
  core::Bytes pending_;  // the start of a block not complete yet
};

std::uint64_t contentHash(std::span<const core::ByteView> parts);

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::uint64_t hash = 0;

  // The stamp of the file whose status is `status` and whose bytes are `parts`.
  static FileStamp of(const struct stat& status, std::span<const core::ByteView> parts);
  static FileStamp of(const struct stat& status, core::ByteView bytes) {
    return of(status, std::span<const core::ByteView>(&bytes, 1));
  }
};

enum class FileSince {
  same,
  // Another file is at the path now, or the file's bytes changed.
  changed,
  // Nothing is at the path any more: a save takes nothing from anyone.
  gone,
};

FileSince compareWithFile(const FileStamp& stamp, const QString& path);

}  // namespace document
