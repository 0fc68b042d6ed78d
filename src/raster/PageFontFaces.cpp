/*
 * Turns a page's font entries into faces for drawing text, and measures one-byte codes in
 * 1000-unit glyph space. Entries without a readable embedded TrueType program are dropped.
 */
#include "raster/PageFontFaces.h"

#include "raster/EmbeddedFaceCache.h"

namespace raster::UnhintedCoverage {

std::optional<Face> makeFace(const pdf::Reader& reader, const PageFontEntry& font) {
  if (font.trueTypeObject <= 0) return std::nullopt;
  auto program = embeddedTrueTypeFace(reader, font.trueTypeObject);
  if (!program) return std::nullopt;
  return Face{std::move(program), font.firstChar, font.widths, font.baseFont};
}

Faces pageFaces(const pdf::Reader& reader, int pageIndex) {
  Faces faces;
  for (const PageFontEntry& entry : pageFontEntries(reader, pageIndex)) {
    // Of two entries with the same decoded name, the later one stays.
    if (auto face = makeFace(reader, entry)) faces.insert_or_assign(entry.resourceName, std::move(*face));
  }
  return faces;
}

double thousandUnitScale(const Face& face) { return 1000.0 / face.font->unitsPerEm(); }

text::GlyphId glyphForCode(std::uint8_t code, const Face& face) { return face.font->glyphForCodePoint(code); }

double glyphWidth(std::uint8_t code, const Face& face) {
  if (face.first <= code) {
    // Unsigned, since /FirstChar comes from the file and may be any integer.
    const std::uint64_t index = std::uint64_t(code) - std::uint64_t(face.first);
    // With first 32, code 65 reads widths[33]; a 0 stored there is returned as it is, without
    // asking the font.
    if (index < face.widths.size()) return face.widths[index];
  }
  const text::GlyphId glyph = glyphForCode(code, face);
  // An advance of 1024 at 2048 units per em gives 500.
  return glyph == 0 ? 0 : face.font->advance(glyph) * thousandUnitScale(face);
}

}  // namespace raster::UnhintedCoverage
