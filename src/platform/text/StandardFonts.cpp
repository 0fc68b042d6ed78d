#include "platform/text/StandardFonts.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

namespace text {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kStandardFonts{{
    {"Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "NimbusRoman-Regular"},
    {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Courier", "NimbusMonoPS-Regular"},
    {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},
    {"ZapfDingbats", "D050000L"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kUrwFolders{{
    {"/usr/share/fonts/opentype/urw-base35/", ".otf"},
    {"/usr/share/fonts/type1/urw-base35/", ".t1"},
}};

}  // namespace

std::optional<std::string> standardFontFile(const std::string& name) {
  for (const auto& [standardName, urwName] : kStandardFonts) {
    if (standardName != name) continue;
    for (const auto& [folder, extension] : kUrwFolders) {
      std::string path = std::string(folder).append(urwName).append(extension);
      std::error_code error;
      if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace text
