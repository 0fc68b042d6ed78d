#pragma once
// Small TrueType fonts made by the tests, so that a font's PostScript name, character map, glyph names and
// glyph count are exactly what a case needs. Every glyph is the same box.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace formstest {

struct TestGlyph {
  std::optional<char16_t> character;  // in the character map when set
  std::string name;                   // the glyph's PostScript name
};

// Glyph 0 (.notdef) comes first, then the given glyphs; the family and full name equal the PostScript name.
core::Bytes makeTrueTypeFont(const std::string& postScriptName, const std::vector<TestGlyph>& glyphs);

// A font that maps each character of `characters` (BMP only) to a glyph named "g" + its code point in hex,
// plus `extraGlyphs` unmapped glyphs so that faces can differ in glyph count.
core::Bytes makeTrueTypeFont(const std::string& postScriptName, const std::u16string& characters, int extraGlyphs = 0);

}  // namespace formstest
