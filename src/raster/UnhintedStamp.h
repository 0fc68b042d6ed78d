// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// One glyph outline for the unhinted glyph pass to paint, and its ink.

#include <memory>
#include <optional>

#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"
#include "platform/text/FontFace.h"

namespace raster::UnhintedCoverage {

enum class Ink {
  deviceBlack,   // painted as a neutral grey ramp
  processBlack,  // painted as a slightly warm near-black ramp
};

struct Stamp {
  // The glyph's outline, shared by every stamp of the glyph (a page shows each a few hundred times), and
  // where this stamp places it in page space, its origin snapped to the pixel grid.
  std::shared_ptr<const gfx::Path> outline;
  gfx::Affine placement;
  std::optional<gfx::Rect> clip;  // page space; only samples inside it count when present
  Ink ink = Ink::deviceBlack;
  double growDownPixels = 0;  // a sample also counts when the outline covers the point this far above it
  // What finds the same glyph among the engine's drawn text: its glyph and its unsnapped page-space origin.
  text::GlyphId glyph = 0;
  gfx::Point origin;

  // The outline placed in page space.
  gfx::Path path() const { return outline->transformed(placement); }
  // The control bounds of path(), to the bit, without making it.
  std::optional<gfx::Rect> bounds() const { return outline->controlBounds(placement); }
};

}  // namespace raster::UnhintedCoverage
