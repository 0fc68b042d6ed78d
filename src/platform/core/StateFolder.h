#pragma once
// The user's state folder for this application (XDG base directories): where hang reports go.

#include <optional>
#include <string>

namespace core {

// "$XDG_STATE_HOME/RAVAvidir", or "~/.local/state/RAVAvidir" when the variable is unset, empty or relative
// (the XDG rules say relative values are to be ignored).
std::string stateFolderPath();

// stateFolderPath(), made when missing and closed to other users (mode 0700). Nothing when it cannot be had;
// `error` (when given) then says why.
std::optional<std::string> stateFolder(std::string* error = nullptr);

}  // namespace core
