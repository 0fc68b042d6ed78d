#include "PrivateFontFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace formstest {

PrivateFontFolder::PrivateFontFolder() {
  if (const char* value = std::getenv("XDG_RUNTIME_DIR")) previous_ = value;
  ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
}

PrivateFontFolder::~PrivateFontFolder() {
  if (previous_) {
    ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

std::vector<std::string> PrivateFontFolder::files() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fontFolder(), error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace formstest
