#pragma once
// The /DA text written into a text box when its font changes: the font's PostScript name as a PDF name, its
// size, Tf, and the colour operators of the old value (black when it had none).

#include <optional>
#include <string>
#include <string_view>

namespace editor {

// "/<name> <size> Tf <colour>"; the size is at least 1 and written with six significant digits whatever the
// locale; the colour is what follows the first "Tf " of `oldValue`, spaces and tabs trimmed, or "0 g".
std::string defaultAppearanceString(std::string_view postScriptName, double pointSize,
                                    const std::optional<std::string>& oldValue);

}  // namespace editor
