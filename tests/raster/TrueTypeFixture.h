#pragma once
// Tiny TrueType programs with exactly known outlines and a chosen character map, for the glyph pass tests,
// the fuzz target and the benchmark. Kept free of GoogleTest.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace rastertest {

struct FontPoint {
  int x = 0;
  int y = 0;
};

struct FixtureGlyph {
  std::vector<std::vector<FontPoint>> contours;  // on-curve points, each contour closed
  int advance = 0;                               // font units
  std::vector<std::uint16_t> codes;              // the character codes the map gives this glyph
};

enum class CharacterMap {
  unicode,   // (3, 1), format 4
  symbol,    // (3, 0), format 4, codes as written (a symbol font's codes sit at U+F000 + byte)
  macRoman,  // (1, 0), format 0
};

// Glyph 0 (.notdef, empty) comes first, then the given glyphs.
core::Bytes makeOutlineFont(const std::string& postScriptName, const std::vector<FixtureGlyph>& glyphs,
                            CharacterMap map = CharacterMap::unicode, int unitsPerEm = 1000);

// Glyph ids and outlines of the standard fixture, in 1000 units per em:
//   1 square   (100, 0)-(600, 500), advance 700, for "A";
//   2 triangle (0, 0), (500, 0), (250, 600), advance 500, for "B";
//   3 blank    (no outline), advance 250, for the space.
inline constexpr std::uint16_t kSquareGlyph = 1;
inline constexpr std::uint16_t kTriangleGlyph = 2;
inline constexpr std::uint16_t kBlankGlyph = 3;
// The fixture's glyphs scaled to `unitsPerEm`, mapped from the codes `codeOffset` + 'A', 'B' and space.
std::vector<FixtureGlyph> squareTriangleGlyphs(int unitsPerEm = 1000, std::uint16_t codeOffset = 0);
core::Bytes squareTriangleFont(const std::string& postScriptName = "SquareTriangle",
                               CharacterMap map = CharacterMap::unicode, int unitsPerEm = 1000);

}  // namespace rastertest
