/*
 * Redirects the runtime directory to a temporary folder while the object lives, and lists what the
 * font folder in it holds.
 */
#include "PrivateFontFolder.h"

#include <algorithm>
#include <filesystem>

#include "forms/FontFolder.h"

namespace formstest {

// Relies on the members' declaration order: runtime_ exists before its path is used here and is
// destroyed after runtimeDir_.
PrivateFontFolder::PrivateFontFolder() : runtimeDir_("XDG_RUNTIME_DIR", runtime_.path()) {}

PrivateFontFolder::~PrivateFontFolder() = default;

std::string PrivateFontFolder::fontFolder() const { return forms::DocumentFont::fontFolder().value_or(std::string()); }

std::vector<std::string> PrivateFontFolder::files() const {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code the iterator does not throw on a folder it cannot open; the list is then
  // empty.
  for (const auto& entry : std::filesystem::directory_iterator(fontFolder(), error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace formstest
