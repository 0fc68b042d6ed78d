#include "document/StandardAppearanceFonts.h"

#include <array>
#include <utility>


namespace document {

std::string standardBaseFont(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kTextFonts = {
      "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
      "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
      "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
  for (std::string_view font : kTextFonts)
    if (name == font) return std::string(font);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kAliases = {{
      {"Helv", "Helvetica"}, {"HeBo", "Helvetica-Bold"}, {"HeOb", "Helvetica-Oblique"},
      {"HeBO", "Helvetica-BoldOblique"}, {"TiRo", "Times-Roman"}, {"TiBo", "Times-Bold"},
      {"TiIt", "Times-Italic"}, {"TiBI", "Times-BoldItalic"}, {"Cour", "Courier"}, {"CoBo", "Courier-Bold"},
      {"CoOb", "Courier-Oblique"}, {"CoBO", "Courier-BoldOblique"}, {"Arial", "Helvetica"},
      {"ArialMT", "Helvetica"}, {"TimesNewRoman", "Times-Roman"}, {"CourierNew", "Courier"}}};
  for (const auto& [alias, font] : kAliases)
    if (name == alias) return std::string(font);
  return "Helvetica";
}

}  // namespace document
