// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The faces of a page's embedded TrueType fonts, which the unhinted glyph pass draws text from. Fonts that
// are not simple fonts with a /FontFile2 program get no face, and their text is not restamped.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/FontFace.h"
#include "raster/PageObjectReads.h"

namespace raster::UnhintedCoverage {

struct Face {
  std::shared_ptr<const text::FontFace> font;  // outlines and advances are scaled to 1000 units per em
  std::int64_t first = 0;                      // /FirstChar
  std::vector<double> widths;                  // /Widths, 1000-unit glyph space
  std::string baseName;                        // /BaseFont
};

// By the font's resource name on the page.
using Faces = std::map<std::string, Face>;

// The face of one font entry of the reader's document; its program is parsed once and then shared by every
// render of the document (see EmbeddedFaceCache.h).
std::optional<Face> makeFace(const pdf::Reader& reader, const PageFontEntry& font);
// The faces of the page's own /Font resources; a page without resources or fonts gives none.
Faces pageFaces(const pdf::Reader& reader, int pageIndex);

// The width of a one-byte code in 1000-unit glyph space: from /Widths where they cover the code, else the
// advance of the glyph the font's own character map gives for the code, else 0.
double glyphWidth(std::uint8_t code, const Face& face);
// The glyph the font's character map gives for the code taken as a Unicode code point; 0 when none.
text::GlyphId glyphForCode(std::uint8_t code, const Face& face);
// Font units to the 1000-unit glyph space.
double thousandUnitScale(const Face& face);

}  // namespace raster::UnhintedCoverage
