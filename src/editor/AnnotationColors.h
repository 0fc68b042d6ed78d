#pragma once
// The tools' starting colours, shared by everything that offers or draws them.

#include "platform/gfx/Rgba.h"

namespace editor {

// Highlight, underline and strike-out marks, and notes.
inline constexpr gfx::Rgba markupYellow{255 / 255.0f, 204 / 255.0f, 0, 1};
// Ink strokes and the text of new text boxes.
inline constexpr gfx::Rgba inkRed{255 / 255.0f, 59 / 255.0f, 48 / 255.0f, 1};

}  // namespace editor
