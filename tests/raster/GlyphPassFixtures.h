#pragma once
// Faces and render settings shared by the glyph pass tests.

#include <string>
#include <vector>

#include "raster/TextInterpreter.h"
#include "raster/TrueTypeFixture.h"

namespace rastertest {

// The square-and-triangle font as a face: "A" is the square, "B" the triangle, the space blank.
raster::UnhintedCoverage::Face fixtureFace(const std::string& baseName = "Sans", std::int64_t first = 65,
                                          std::vector<double> widths = {600, 700},
                                          CharacterMap map = CharacterMap::unicode, int unitsPerEm = 1000);
// The fixture face under the resource name F1.
raster::UnhintedCoverage::Faces fixtureFaces(const std::string& baseName = "Sans");

// The whole US Letter page at `scale` pixels per point both ways.
raster::UnhintedCoverage::TextRender renderAt(double scale, gfx::Rect rect = {0, 0, 612, 792});

}  // namespace rastertest
