#include "platform/core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>


namespace core {
namespace {

using Permissions = AtomicWriteOptions::Permissions;
using Existing = AtomicWriteOptions::Existing;
using Status = AtomicWriteResult::Status;

// Temporary names take a random tail; a clash with another writer's is retried this many times.
constexpr int kTemporaryNameAttempts = 16;
// Of the target's name, the temporary's keeps at most this much, so that it stays within NAME_MAX.
constexpr std::size_t kKeptNameBytes = 200;
// Large runs are written in pieces the kernel takes in one call.
constexpr std::size_t kMostBytesPerWrite = std::size_t{1} << 30;

AtomicWriteResult failed(int code) { return {Status::failed, std::generic_category().message(code), code}; }

struct PathParts {
  std::string folder;  // "." for a bare name
  std::string name;
};

PathParts split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string randomTail() {
  std::uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(&bits);
  std::string tail;
  appendHex(tail, bits, 16);
  return tail;
}

// Temporary files are named "." + the target's name (at most kKeptNameBytes of it) + "." + 16 hex digits.
std::string temporaryPrefix(const PathParts& parts) { return "." + parts.name.substr(0, kKeptNameBytes) + "."; }

bool isTemporaryName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + 16 || entry.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// When this process started, in the clock of file times; absent when /proc cannot tell.
std::optional<timespec> processStart() {
  static const std::optional<timespec> start = []() -> std::optional<timespec> {
    // The start in clock ticks after boot (field 22 of /proc/self/stat), and the boot time from /proc/stat.
    FILE* stat = std::fopen("/proc/self/stat", "re");
    if (!stat) return std::nullopt;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char* afterName = read ? std::strrchr(line, ')') : nullptr;
    if (!afterName) return std::nullopt;
    unsigned long long ticks = 0;
    // After the name: state, then fields 4 to 21, then the start time.
    if (std::sscanf(afterName + 1, " %*c" " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s"
                                   " %llu", &ticks) != 1)
      return std::nullopt;
    FILE* system = std::fopen("/proc/stat", "re");
    if (!system) return std::nullopt;
    long long bootSeconds = -1;
    while (std::fgets(line, sizeof line, system))
      if (std::sscanf(line, "btime %lld", &bootSeconds) == 1) break;
    std::fclose(system);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (bootSeconds < 0 || perSecond <= 0) return std::nullopt;
    timespec at{};
    at.tv_sec = static_cast<time_t>(bootSeconds + static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond)));
    return at;
  }();
  return start;
}

// A process killed while writing leaves its temporary file; nothing else would ever remove it. Only files
// last changed before this process started go: a write of another running process still changes its own.
void removeStaleTemporaries(const PathParts& parts) {
  const std::optional<timespec> start = processStart();
  if (!start) return;
  DIR* folder = ::opendir(parts.folder.c_str());
  if (!folder) return;
  const std::string prefix = temporaryPrefix(parts);
  while (const dirent* entry = ::readdir(folder)) {
    if (!isTemporaryName(entry->d_name, prefix)) continue;
    struct stat status {};
    if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    // Seconds only: the start time is known no finer, and a second's doubt keeps the file.
    if (status.st_mtim.tv_sec < start->tv_sec - 1) ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}

// A new hidden file beside the target, open for writing; -1 with errno set when none could be made.
int createTemporary(const PathParts& parts, mode_t mode, std::string& temporary) {
  const std::string stem = parts.folder + "/" + temporaryPrefix(parts);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = stem + randomTail();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A process gives a file away only with privileges, and to a group only when it is a member: what it may
// not do leaves the file the saving user's, as a new file would be.
void keepOwner(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0) return;
}

bool writeAll(int fd, std::span<const ByteView> parts) {
  for (ByteView part : parts) {
    while (!part.empty()) {
      const ssize_t written = ::write(fd, part.data(), std::min(part.size(), kMostBytesPerWrite));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        if (written == 0) errno = EIO;
        return false;
      }
      part = part.subspan(static_cast<std::size_t>(written));
    }
  }
  return true;
}

// Moves the finished temporary to its name; EEXIST when `existing` is keep and the name is taken.
bool moveIntoPlace(const std::string& temporary, const std::string& path, Existing existing) {
  if (existing == Existing::replace) return ::rename(temporary.c_str(), path.c_str()) == 0;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link fails on a taken name just the same.
  if (::link(temporary.c_str(), path.c_str()) != 0) return false;
  ::unlink(temporary.c_str());
  return true;
}

// The rename changed the folder; until the folder itself is on disk a power cut can lose the new name.
bool flushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder this user may write but not read cannot be opened to be flushed; nothing more can be done.
  if (fd < 0) return errno == EACCES;
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return flushed;
}

}  // namespace

AtomicWriteResult writeFileAtomically(const std::string& path, ByteView bytes, const AtomicWriteOptions& options) {
  return writeFileAtomically(path, std::span<const ByteView>(&bytes, 1), options);
}

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const ByteView> parts,
                                      const AtomicWriteOptions& options) {
  const PathParts where = split(path);
  if (where.name.empty()) return failed(EISDIR);

  struct stat replaced {};
  const bool exists = ::stat(path.c_str(), &replaced) == 0;
  if (exists && options.existing == Existing::keep) return {Status::nameTaken, {}};

  // The mode is set on the temporary before any byte is written, so that it is never readable by more users
  // than the finished file.
  mode_t createMode = 0666;  // less the umask, by the kernel
  std::optional<mode_t> exactMode;
  if (options.permissions == Permissions::ownerOnly) {
    createMode = S_IRUSR | S_IWUSR;
    exactMode = createMode;
  } else if (exists && S_ISREG(replaced.st_mode)) {
    createMode = S_IRUSR | S_IWUSR;
    exactMode = replaced.st_mode & 07777;
  }

  removeStaleTemporaries(where);
  std::string temporary;
  const int fd = createTemporary(where, createMode, temporary);
  if (fd < 0) return failed(errno);
  // Owner and group as the replaced file had them, before the mode: a change of owner clears set-id bits.
  if (exists && S_ISREG(replaced.st_mode) && options.permissions == Permissions::keepOrUsual)
    keepOwner(fd, replaced);
  int code = 0;
  if ((exactMode && ::fchmod(fd, *exactMode) != 0) || !writeAll(fd, parts) || ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && !moveIntoPlace(temporary, path, options.existing)) code = errno;
  if (code != 0) {
    ::unlink(temporary.c_str());
    if (code == EEXIST && options.existing == Existing::keep) return {Status::nameTaken, {}};
    return failed(code);
  }
  if (!flushFolder(where.folder)) return failed(errno);
  return {Status::written, {}};
}

}  // namespace core
