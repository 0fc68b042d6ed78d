#pragma once
// Copies of an installed TrueType font with one table replaced: under names no machine has, so that
// registering them can be told apart from fonts the system knows, or with an older kind of character map.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace texttest {

inline const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font file's bytes with a new name table: family and full name `fullName`, PostScript name
// `postScriptName`.
std::vector<std::uint8_t> renamedFont(const std::vector<std::uint8_t>& font, const std::string& postScriptName,
                                      const std::string& fullName);
std::vector<std::uint8_t> renamedDejaVuSans(const std::string& postScriptName, const std::string& fullName);

// DejaVu Sans whose only character map is a Windows symbol one (platform 3, encoding 0) mapping
// U+F000 + code to the glyph given for each code.
std::vector<std::uint8_t> dejaVuSansWithSymbolMap(const std::map<std::uint8_t, std::uint16_t>& glyphsByCode);
// DejaVu Sans whose only character map is a Macintosh Roman one (platform 1, encoding 0), with or without
// its glyph names (many embedded subsets have none).
enum class GlyphNames { kept, dropped };
std::vector<std::uint8_t> dejaVuSansWithMacRomanMap(const std::map<std::uint8_t, std::uint16_t>& glyphsByCode,
                                                    GlyphNames names);

}  // namespace texttest
