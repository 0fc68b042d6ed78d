#pragma once
// Where embedded font files are written: a folder only this user can enter, never a shared temporary one.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Bytes.h"

namespace forms::DocumentFont {

// This process's own folder in "$XDG_RUNTIME_DIR/RAVAvidirFonts", else in "RAVAvidirFonts" in the user's
// cache folder: the font files hold glyphs of the documents opened, so they go with the process (removed
// at its normal exit; what a crash leaves is swept by a later process, see StaleFontFolders.h). Both
// folders are created with mode 0700 when missing; existing ones must be real directories of this user,
// their mode narrowed to 0700. Nothing when no such folder can be had.
std::optional<std::string> fontFolder();

// "<hash>.otf" for bytes that begin "OTTO", else "<hash>.ttf". Distinct files with an equal hash take
// "<hash>-<ordinal>" from the second one on (ordinal 1, 2, ...).
std::string fontFileName(std::uint64_t hash, core::ByteView bytes, int ordinal);

}  // namespace forms::DocumentFont
