#include "forms/FontFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace forms::DocumentFont {
namespace {

constexpr const char* kFolderName = "RAVAvidirFonts";
constexpr mode_t kPrivateMode = S_IRWXU;

std::optional<std::string> parentFolder() {
  // The runtime folder is private to the user already; relative values are to be ignored.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return std::string(runtime);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return std::nullopt;
  return cache.toStdString();
}

// The folder must be ours and closed to others; checked on an open descriptor so that the folder cannot be
// swapped for a link between the check and the change of mode.
bool makePrivate(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
  if (ok && (status.st_mode & 07777) != kPrivateMode) ok = ::fchmod(fd, kPrivateMode) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::string> fontFolder() {
  const auto parent = parentFolder();
  if (!parent || !QDir().mkpath(QString::fromStdString(*parent))) return std::nullopt;
  const std::string folder = *parent + "/" + kFolderName;
  if (::mkdir(folder.c_str(), kPrivateMode) != 0 && errno != EEXIST) return std::nullopt;
  if (!makePrivate(folder)) return std::nullopt;
  return folder;
}

std::string fontFileName(std::uint64_t hash, core::ByteView bytes, int ordinal) {
  static constexpr std::uint8_t kOpenTypeCff[] = {'O', 'T', 'T', 'O'};
  const bool openTypeCff = bytes.size() >= 4 && std::memcmp(bytes.data(), kOpenTypeCff, 4) == 0;
  std::string name = std::to_string(hash);
  if (ordinal > 0) name += "-" + std::to_string(ordinal);
  return name + (openTypeCff ? ".otf" : ".ttf");
}

bool writeFileAtomically(const std::string& path, core::ByteView bytes) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto length = qint64(bytes.size());
  if (file.write(reinterpret_cast<const char*>(bytes.data()), length) != length) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace forms::DocumentFont
