#pragma once
// The default appearance string (/DA) of text boxes and fields: "/Helv 12 Tf 0 0 1 rg".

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

// Reads the last Tf and the last fill colour; anything it does not understand is skipped.
DefaultAppearance parseDefaultAppearance(std::string_view text);

// "/<font> <size> Tf <r> <g> <b> rg", numbers written without locale.
std::string formatDefaultAppearance(std::string_view fontResource, float fontSize, const gfx::Rgba& color);

}  // namespace pdf
