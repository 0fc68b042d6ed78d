#include "document/StandardAppearanceFonts.h"

#include <array>
#include <utility>

#include "platform/text/StandardFonts.h"

namespace document {
namespace {

// Names the writer also understands, on top of the form abbreviations every part of the program shares:
// the classic oblique abbreviations of other form writers and the common system names of the three faces.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWriterAliases = {{
    {"HeOb", "Helvetica-Oblique"},
    {"HeBO", "Helvetica-BoldOblique"},
    {"Arial", "Helvetica"},
    {"ArialMT", "Helvetica"},
    {"TimesNewRoman", "Times-Roman"},
    {"CourierNew", "Courier"},
}};

// Symbol and ZapfDingbats have no letters to set a value in.
bool showsText(std::string_view font) {
  return text::isStandardFont(font) && font != "Symbol" && font != "ZapfDingbats";
}

}  // namespace

std::string standardBaseFont(std::string_view name) {
  if (showsText(name)) return std::string(name);
  if (const auto font = text::fontForAlias(name); font && showsText(*font)) return *font;
  for (const auto& [alias, font] : kWriterAliases)
    if (name == alias) return std::string(font);
  return "Helvetica";
}

}  // namespace document
