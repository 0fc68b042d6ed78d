/*
 * Builds the path from the environment on each call; nothing is created on disk until stateFolder
 * passes it to makePrivateFolder.
 */
#include "platform/core/StateFolder.h"

#include <cstdlib>

#include <QDir>

#include "platform/core/PrivateFolder.h"

namespace core {
namespace {

constexpr const char* kFolderName = "RAVAvidir";

std::string stateHome() {
  if (const char* value = std::getenv("XDG_STATE_HOME"); value && value[0] == '/') return value;
  return QDir::homePath().toStdString() + "/.local/state";
}

}  // namespace

std::string stateFolderPath() { return stateHome() + "/" + kFolderName; }

std::optional<std::string> stateFolder(std::string* error) {
  std::string folder = stateFolderPath();
  // Missing parents are created too, but existing ones keep their mode; only the last folder is
  // narrowed.
  if (!makePrivateFolder(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace core
