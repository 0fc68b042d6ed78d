// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The first half of the unhinted glyph pass: page content read for its text operators, every shown glyph of
// a face turned into a stamp that places the glyph's outline in page space with its origin snapped to the
// image's pixel grid. Only text operators, "q"/"Q", "cm", the fill colour and the render mode are followed: no form
// objects, clipping or marked content. Malformed content only makes fewer stamps.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/PageFontFaces.h"
#include "raster/TextGraphics.h"
#include "raster/UnhintedStamp.h"

namespace raster::UnhintedCoverage {

struct TextRender {
  gfx::Rect rect;       // the part of the page the image shows, page space; its minimum corner anchors the grid
  double scaleX = 0;    // image pixels per point across; 0 leaves x unsnapped
  double scaleY = 0;    // image pixels per point up; 0 leaves y unsnapped
  double scale = 0;     // the render's pixels per point for the size rule
  std::map<std::string, int> iccSpaces;  // the page's ICC-based colour spaces by name (component count)
  std::function<bool()> isCancelled;     // asked every 64 tokens; may be empty
};

// Calls `sink` for every stamp in the order the glyphs are shown; stops early when the job is cancelled.
void interpretText(std::string_view content, const Faces& faces, const TextRender& render,
                   const std::function<void(Stamp&&)>& sink);
// The stamps of interpretText as a list.
std::vector<Stamp> stamps(std::string_view content, const Faces& faces, const TextRender& render);

// Whether text of this face and size takes stamps: everything below 40 points at 2 pixels per point (the
// limit scales with the render), and any size of a face whose name contains "dotted".
bool isDottedFont(std::string_view name, double size, double scale);
// Moves the text matrix over a string as showing it would, without stamps.
void advanceText(const core::Bytes& string, const Face& face, TextGraphics& state);

}  // namespace raster::UnhintedCoverage
