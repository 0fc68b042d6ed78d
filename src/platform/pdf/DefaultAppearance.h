#pragma once
// The default appearance string (/DA) of text boxes and fields: "/Helv 12 Tf 0 0 1 rg". The one reader of
// these strings: the form layer's record (forms/DefaultAppearance.h) is made from the same reading.
//
// Read as content is: tokens, operands and operators. Only the last Tf and the last fill colour count, as
// the last of each would be in force when the text is shown; g, rg and k set the fill colour (stroke
// colours are ignored), components are clamped to 0...1, names have their #xx escapes decoded, and numbers
// may carry a sign. Operators with the wrong operands, strings, arrays and comments are skipped.
//
// Pure functions of the text, on any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/Rgba.h"

namespace pdf {

struct DefaultAppearance {
  std::string fontResource;    // the font's resource name as written, without slash; empty: no Tf
  float fontSize = 0;          // 0: automatic size
  std::optional<gfx::Rgba> color;  // the last g, rg or k (CMYK converted); stroke colours are ignored
};

struct DefaultAppearanceReading {
  std::optional<std::string> fontResource;  // the last Tf's name (decoded bytes, no slash); absent: no Tf
  double fontSize = 0;                      // that Tf's size when above 0, else 0 (automatic)
  std::optional<std::array<double, 3>> fill;  // the last g, rg or k as RGB
};
DefaultAppearanceReading readDefaultAppearance(std::string_view text);

// The same reading in the drawing layer's terms.
DefaultAppearance parseDefaultAppearance(std::string_view text);

// "/<font> <size> Tf <r> <g> <b> rg", numbers written without locale.
std::string formatDefaultAppearance(std::string_view fontResource, float fontSize, const gfx::Rgba& color);

}  // namespace pdf
