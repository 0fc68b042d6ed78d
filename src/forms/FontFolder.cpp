#include "forms/FontFolder.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include <QStandardPaths>

#include "forms/StaleFontFolders.h"
#include "platform/core/PrivateFolder.h"

namespace forms::DocumentFont {
namespace {

constexpr const char* kFolderName = "RAVAvidirFonts";

std::optional<std::string> parentFolder() {
  // The runtime folder is private to the user already; relative values are to be ignored.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return std::string(runtime);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return std::nullopt;
  return cache.toStdString();
}

// This process's folders, removed when the process exits normally (nothing is written into them after
// that). A forked child that exits never removes its parent's.
class ProcessFolders {
 public:
  ProcessFolders() : owner_(::getpid()), name_(processFolderName(owner_, std::random_device{}())) {}

  std::optional<std::string> folderIn(const std::string& base) {
    std::lock_guard lock(lock_);
    if (removed_) return std::nullopt;
    // Once per base and process: the first font written is the start of the process's font use.
    if (swept_.insert(base).second) sweepStaleFontFolders(base, std::chrono::system_clock::now());
    const std::string folder = base + "/" + name_;
    if (!core::makePrivateFolder(folder)) return std::nullopt;
    made_.insert(folder);
    return folder;
  }

  void removeAll() {
    std::lock_guard lock(lock_);
    removed_ = true;
    if (::getpid() != owner_) return;
    for (const std::string& folder : made_) removeFolderTree(folder);
    made_.clear();
  }

 private:
  std::mutex lock_;
  const int owner_;
  const std::string name_;
  std::set<std::string> swept_;
  std::set<std::string> made_;
  bool removed_ = false;
};

ProcessFolders& processFolders() {
  // Never destroyed: a late caller on another thread still finds it, and is refused a folder.
  static ProcessFolders* folders = [] {
    auto* made = new ProcessFolders;
    std::atexit([] { processFolders().removeAll(); });
    return made;
  }();
  return *folders;
}

}  // namespace

std::optional<std::string> fontFolder() {
  const auto parent = parentFolder();
  if (!parent) return std::nullopt;
  const std::string base = *parent + "/" + kFolderName;
  if (!core::makePrivateFolder(base)) return std::nullopt;
  return processFolders().folderIn(base);
}

std::string fontFileName(std::uint64_t hash, core::ByteView bytes, int ordinal) {
  static constexpr std::uint8_t kOpenTypeCff[] = {'O', 'T', 'T', 'O'};
  const bool openTypeCff = bytes.size() >= 4 && std::memcmp(bytes.data(), kOpenTypeCff, 4) == 0;
  std::string name = std::to_string(hash);
  if (ordinal > 0) name += "-" + std::to_string(ordinal);
  return name + (openTypeCff ? ".otf" : ".ttf");
}

}  // namespace forms::DocumentFont
