#pragma once
// The standard 14 PDF fonts, the URW base35 files that stand in for them, and the font names PDF files
// write for fonts: the /DA abbreviations of form fonts and the tags of embedded subsets.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

struct FontAlias {
  std::string_view alias;  // as a /DA string or form resource names it ("Helv")
  std::string_view fontName;
};
// The abbreviations form fonts go by, matched on the whole string, case-sensitively. Where several name one
// font, the classic form abbreviation comes first (TiRo before Times). No font name is itself an alias.
std::span<const FontAlias> standardFontAliases();
// The font an abbreviation stands for; nothing for any other name.
std::optional<std::string> fontForAlias(std::string_view alias);

// Whether the name is one of the standard 14 ("Helvetica-Oblique", "Symbol"), matched exactly.
bool isStandardFont(std::string_view name);

// "ABCDEF+Arial" -> "Arial": drops everything up to the first "+" when exactly six characters precede it,
// whatever they are; "ABCDEF+" gives "". Any other name comes back unchanged.
std::string withoutSubsetTag(std::string_view name);

// The installed URW file for a standard name ("Helvetica-Bold" -> .../NimbusSans-Bold.otf, or its Type 1
// form when the OpenType one is missing); nothing for any other name or when neither file exists.
std::optional<std::string> standardFontFile(const std::string& name);

}  // namespace text
