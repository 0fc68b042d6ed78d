#pragma once
// Folders that only this user may enter: hang reports, embedded font files.

#include <string>

namespace core {

// Makes `folder`, and any missing folder above it, with mode 0700. The folder itself must end up a real
// directory (not a link) owned by this user, with its mode narrowed to 0700. On failure `error` (when given)
// says why, with the path.
bool makePrivateFolder(const std::string& folder, std::string* error = nullptr);

}  // namespace core
