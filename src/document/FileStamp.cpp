/*
 * Hashes contents piece by piece and tells, from a stat and if need be a full read, whether a path
 * still holds the file a stamp describes. Whole blocks are folded into a running hash as bytes
 * arrive, and value() mixes in the unfinished tail and the total length. compareWithFile runs what
 * it reads through the same hash, so the result can be set against the one stored by
 * FileStamp::of.
 */
#include "document/FileStamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/core/Hash.h"

namespace document {

namespace {

// The hash is folded block by block, so that a file is read in pieces of this size and never held whole.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

void ContentHash::foldBlock(core::ByteView block) {
  core::combineHash(folded_, core::murmurHash64A(block));
  length_ += block.size();
}

// Blocks are cut at fixed distances from the start of the content, whatever the runs: with 600 KiB
// pending, a run of 500 KiB gives up 424 KiB to complete and fold the block, and the other 76 KiB
// start the next one.
void ContentHash::add(core::ByteView bytes) {
  if (!pending_.empty()) {
    const std::size_t taken = std::min(bytes.size(), kBlockBytes - pending_.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
    // The run is used up here; going on would let the assign below replace the pending bytes with
    // nothing.
    if (pending_.size() < kBlockBytes) return;
    foldBlock(pending_);
    pending_.clear();
  }
  while (bytes.size() >= kBlockBytes) {
    foldBlock(bytes.first(kBlockBytes));
    bytes = bytes.subspan(kBlockBytes);
  }
  pending_.assign(bytes.begin(), bytes.end());
}

std::uint64_t ContentHash::value() const {
  std::uint64_t hash = folded_;
  core::combineHash(hash, core::murmurHash64A(pending_));
  core::combineHash(hash, length_ + pending_.size());
  return hash;
}

std::uint64_t contentHash(std::span<const core::ByteView> parts) {
  ContentHash hash;
  for (core::ByteView part : parts) hash.add(part);
  return hash.value();
}

FileStamp FileStamp::of(const struct stat& status, std::span<const core::ByteView> parts) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, contentHash(parts)};
}

FileSince compareWithFile(const FileStamp& stamp, const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat status {};
  if (::stat(name.constData(), &status) != 0) return errno == ENOENT ? FileSince::gone : FileSince::changed;
  if (status.st_dev != stamp.device || status.st_ino != stamp.inode || status.st_size != stamp.size)
    return FileSince::changed;
  if (sameTime(status.st_mtim, stamp.modified)) return FileSince::same;
  // Touched, or written in place at the same size: the bytes tell.
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileSince::changed;
  ContentHash hash;
  std::vector<std::uint8_t> block(kBlockBytes);
  bool readAll = true;
  for (;;) {
    const ssize_t count = ::read(fd, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    // A hash of only part of the file must not decide, so a failed read ends as changed.
    if (count < 0) readAll = false;
    if (count <= 0) break;
    hash.add(core::ByteView(block.data(), static_cast<std::size_t>(count)));
  }
  ::close(fd);
  return readAll && hash.value() == stamp.hash ? FileSince::same : FileSince::changed;
}

}  // namespace document
