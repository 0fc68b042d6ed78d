// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Where the unhinted glyph pass may repaint: the page and what is painted over it (annotation marks, name
// operations, replayed widgets) drawn antialiased at the image's size without the glyphs the pass restamps,
// white wherever nothing else is drawn. A pixel of the page image may be repainted
// only where this reference is white, so underlines, rules, backgrounds, white-on-dark text and glyphs that
// are not restamped keep their pixels.
//
// A drawn glyph is left out when a stamp has its glyph id and its origin within 1/20 pixel and, on the page,
// the glyph is filled in a near-black colour (a replayed value's stamps were chosen by the replay's colour). A stamp that no drawn glyph matches is dropped: the page does not show that
// glyph as the stamp would draw it.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/BandPage.h"
#include "raster/PaintableArea.h"
#include "raster/UnhintedStamp.h"

namespace raster::UnhintedCoverage {

// The pixels of the width x height image of `rect` where the page without the matched glyphs is white. Removes the unmatched stamps from `stamps`. Nothing when the page cannot be drawn
// or the size is not meaningful.
//
// `paintGrowth` is how far (points) the paint reaches around each stamp's outline (boxGrowth). When it is
// finite, bands of rows no stamp's box reaches are not drawn and stay unpaintable: the paint never reads them,
// and every pixel it does read, and the stamps kept, are as with every band drawn.
std::optional<PaintableArea> paintableArea(const PageRasterizer::BandPage& page, const gfx::Rect& rect,
                                                      std::int64_t width, std::int64_t height,
                                                      std::vector<Stamp>& stamps,
                                                      double paintGrowth = INFINITY);

}  // namespace raster::UnhintedCoverage
