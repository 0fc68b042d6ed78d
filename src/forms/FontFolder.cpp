#include "forms/FontFolder.h"

#include <cstdlib>
#include <cstring>

#include <QStandardPaths>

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

}  // namespace

std::optional<std::string> fontFolder() {
  const auto parent = parentFolder();
  if (!parent) return std::nullopt;
  const std::string folder = *parent + "/" + kFolderName;
  if (!core::makePrivateFolder(folder)) return std::nullopt;
  return folder;
}

std::string fontFileName(std::uint64_t hash, core::ByteView bytes, int ordinal) {
  static constexpr std::uint8_t kOpenTypeCff[] = {'O', 'T', 'T', 'O'};
  const bool openTypeCff = bytes.size() >= 4 && std::memcmp(bytes.data(), kOpenTypeCff, 4) == 0;
  std::string name = std::to_string(hash);
  if (ordinal > 0) name += "-" + std::to_string(ordinal);
  return name + (openTypeCff ? ".otf" : ".ttf");
}

}  // namespace forms::DocumentFont
