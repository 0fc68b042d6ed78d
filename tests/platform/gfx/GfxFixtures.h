#pragma once
// Small fixtures for the drawing tests: fonts, glyph runs and tiny PDFs written here.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GlyphRun.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Handles.h"

namespace gfxtest {

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

mupdf::FontRef loadFont(const std::string& path);
// One glyph per character (ASCII/Latin-1 text), laid out with the font's advances from (x, y).
gfx::GlyphRun glyphRun(const mupdf::FontRef& font, const std::string& text, float size, double x, double y);

struct FixturePage {
  double width = 612, height = 792;
  std::vector<double> cropBox;  // empty: none; else x0 y0 x1 y1
  int rotate = 0;
  std::string text = "Hello";   // drawn in Helvetica 24 at (36, height - 92)
  bool withSquareAnnotation = false;  // a filled red square annotation at 100 100 200 200 with an appearance
};
// A small valid PDF (one page per entry) with a correct cross-reference table.
std::vector<std::uint8_t> makePdf(const std::vector<FixturePage>& pages);

// Pixel at column x, row y (rows top first) as RGBA bytes.
std::uint32_t pixelAt(const gfx::Pixmap& pixmap, int x, int y);
std::uint8_t alphaAt(const gfx::Pixmap& pixmap, int x, int y);

// Writes a PNG for a person to look at (into shots/ in the build folder).
void saveShot(const gfx::Pixmap& pixmap, const std::string& name);

}  // namespace gfxtest
