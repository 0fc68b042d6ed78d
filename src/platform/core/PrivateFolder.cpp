#include "platform/core/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace core {
namespace {

constexpr mode_t kPrivateMode = S_IRWXU;

bool fail(std::string* error, const std::string& what, const std::string& path, int code) {
  if (error) *error = what + " " + path + ": " + std::generic_category().message(code);
  return false;
}

// Missing parents are made private too, as the XDG rules ask for base folders; existing ones stay as they are.
bool makeFolders(const std::string& folder, std::string* error) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
      return fail(error, "Cannot create the folder", part, errno);
    }
    if (slash == std::string::npos) return true;
  }
}

// Checked on an open descriptor so that the folder cannot be swapped for a link between the check and the
// change of mode.
bool narrowToOwner(const std::string& folder, std::string* error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(error, "Cannot open the folder", folder, errno);
  struct stat status {};
  bool ok = true;
  if (::fstat(fd, &status) != 0) {
    ok = fail(error, "Cannot examine the folder", folder, errno);
  } else if (status.st_uid != ::geteuid()) {
    ok = fail(error, "The folder belongs to another user:", folder, EPERM);
  } else if ((status.st_mode & 07777) != kPrivateMode && ::fchmod(fd, kPrivateMode) != 0) {
    ok = fail(error, "Cannot make the folder private", folder, errno);
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool makePrivateFolder(const std::string& folder, std::string* error) {
  if (folder.empty()) return fail(error, "Cannot create the folder", "\"\"", ENOENT);
  return makeFolders(folder, error) && narrowToOwner(folder, error);
}

}  // namespace core
