#pragma once
// Positioned glyphs of one font, ready to draw: what text layout produces and a context draws.

#include <cstdint>
#include <vector>

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rgba.h"
#include "platform/mupdf/Handles.h"

namespace gfx {

struct Glyph {
  int gid = 0;         // glyph index in the font
  int unicode = 0;     // the character it shows (0 when none, e.g. the second half of a ligature); for extraction
  double x = 0;        // pen position of the glyph's origin on the baseline, in run space (points, y up)
  double y = 0;
};

struct GlyphRun {
  enum class Mode {
    fill,       // painted in `color`
    invisible,  // not painted, but present for selection and extraction (text over a scanned image)
  };

  mupdf::FontRef font;           // kept for as long as the run lives
  float size = 12;               // em size in points
  std::vector<Glyph> glyphs;
  Rgba color = Rgba::black();
  Mode mode = Mode::fill;
  Affine transform;              // run space -> the context's user space (e.g. a translation to the line origin)
};

}  // namespace gfx
