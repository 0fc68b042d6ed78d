// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The text interpreter's graphics and text state.

#include <string>

#include "platform/gfx/Affine.h"
#include "raster/TextFill.h"

namespace raster {

struct TextGraphics {
  gfx::Affine ctm;
  gfx::Affine text;  // text matrix
  gfx::Affine line;  // text line matrix
  bool inText = false;
  std::string fontName;  // the resource name given to "Tf"
  double fontSize = 0;
  double charSpace = 0;
  double wordSpace = 0;
  double horizontalScale = 1;  // 1 is 100 %
  double leading = 0;
  TextFill fill;
  double renderMode = 0;
};

}  // namespace raster
