#pragma once
// Where embedded font files are written: a folder only this user can enter, never a shared temporary one.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Bytes.h"

namespace forms::DocumentFont {

// "$XDG_RUNTIME_DIR/RAVAvidirFonts", else "RAVAvidirFonts" in the user's cache folder, created with mode
// 0700 when missing. An existing folder must be a real directory of this user; its mode is narrowed to
// 0700. Nothing when no such folder can be had.
std::optional<std::string> fontFolder();

// "<hash>.otf" for bytes that begin "OTTO", else "<hash>.ttf". Distinct files with an equal hash take
// "<hash>-<ordinal>" from the second one on (ordinal 1, 2, ...).
std::string fontFileName(std::uint64_t hash, core::ByteView bytes, int ordinal);

}  // namespace forms::DocumentFont
