#pragma once
// Limits on what page content may make the unhinted glyph pass hold, so that crafted content costs linear
// time and bounded memory. They are taken from file input and belong with the program's other input limits.

#include <cstddef>

namespace raster::limits {

// Arrays nest this deep at most; a deeper one reads as empty. Deep enough for any real text array.
inline constexpr int kContentArrayDepth = 32;

// Operands the text interpreter keeps when operators leave them behind. The interpreter never clears its
// operand list (operators it does not know leave theirs), so content full of path operators would keep
// every number; only content whose operators run short by more than this many operands reads differently.
inline constexpr std::size_t kOperandWindow = 65536;

// Saved graphics states; "q" beyond this depth is counted but saves nothing, and its "Q" restores nothing.
inline constexpr std::size_t kGraphicsStateDepth = 65536;

}  // namespace raster::limits
