#pragma once
// A font program cut down to some of its glyphs with HarfBuzz's subsetter, for drawing and embedding: glyph 0
// and the given glyphs with their outlines and metrics, no layout tables, no hinting.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {

enum class GlyphNumbers { renumbered, kept };

struct CutFontProgram {
  std::string bytes;
  std::vector<int> newGlyphByOld;  // renumbered only: indexed by old glyph id up to the largest kept, 0 where dropped
};

// Nothing when the program cannot be cut.
std::optional<CutFontProgram> cutFontProgram(std::span<const std::uint8_t> program, unsigned faceIndex,
                                             std::span<const int> glyphs, GlyphNumbers numbers);

}  // namespace gfx
