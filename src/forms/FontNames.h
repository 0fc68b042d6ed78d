#pragma once
// PDF font names as lookups want them: /DA abbreviations of the standard fonts (Helv, TiRo), leading
// slashes and the six-character tags of embedded subsets (ABCDEF+Arial). Pure; any thread.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace forms::DocumentFont {

// Abbreviation -> font name, matched on the whole string, case-sensitively. No font name is itself a key.
const std::unordered_map<std::string, std::string>& standardFontAliases();

// Slashes at either end removed, a subset tag dropped, then an abbreviation replaced by its font name.
// May be empty ("ABCDEF+").
std::string normalizedFontName(std::string_view pdfFontName);

// The names lookups try, in order: the normalized name, the name itself, the name with only its subset
// tag dropped. Distinct and non-empty.
std::vector<std::string> candidateFontNames(std::string_view pdfFontName);

}  // namespace forms::DocumentFont
