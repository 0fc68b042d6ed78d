/*
 * Builds a small font in memory and wraps it as a face, a one-entry face table and render
 * settings, so tests need no font file.
 */
#include "raster/GlyphPassFixtures.h"

namespace rastertest {

raster::UnhintedCoverage::Face fixtureFace(const std::string& baseName, std::int64_t first, std::vector<double> widths,
                                          CharacterMap map, int unitsPerEm) {
  // The map and em size shape only the program; the widths go to the face unchecked against it.
  auto program = text::FontFace::copyProgram(squareTriangleFont("SquareTriangle", map, unitsPerEm));
  return {text::FontFace::load(program, 0), first, std::move(widths), baseName};
}

raster::UnhintedCoverage::Faces fixtureFaces(const std::string& baseName) { return {{"F1", fixtureFace(baseName)}}; }

raster::UnhintedCoverage::TextRender renderAt(double scale, gfx::Rect rect) {
  raster::UnhintedCoverage::TextRender render;
  render.rect = rect;
  render.scaleX = render.scaleY = render.scale = scale;
  return render;
}

}  // namespace rastertest
