/*
 * Answers questions about PDF font names from fixed tables and finds installed files for the
 * standard fonts. standardFontFile goes from a name to its URW file name, tries the folders in
 * order and keeps the outcome in a cache behind a mutex. The lookups do not call one another:
 * "Helv" and "ABCDEF+Helvetica" count as standard only after fontForAlias or withoutSubsetTag has
 * turned them into "Helvetica".
 */
#include "platform/text/StandardFonts.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <QString>

#include "platform/text/Unicode.h"

namespace text {
namespace {

constexpr std::size_t kSubsetTagLength = 6;

constexpr FontAlias kFontAliases[] = {
    {"Helv", "Helvetica"},
    {"HeBo", "Helvetica-Bold"},
    {"HeIt", "Helvetica-Oblique"},
    {"HeBI", "Helvetica-BoldOblique"},
    {"TiRo", "Times-Roman"},
    {"Times", "Times-Roman"},
    {"TiBo", "Times-Bold"},
    {"TiIt", "Times-Italic"},
    {"TiBI", "Times-BoldItalic"},
    {"Cour", "Courier"},
    {"CoBo", "Courier-Bold"},
    {"CoOb", "Courier-Oblique"},
    {"CoBO", "Courier-BoldOblique"},
    {"ZaDb", "ZapfDingbats"},
    {"Symb", "Symbol"},
    {"CenturyGothic", "Century Gothic"},
    {"CenturyGothic-Bold", "Century Gothic Bold"},
};

// The names are literals, which live as long as the program. The cache in standardFontFile relies
// on that, since its keys are views of them.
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

// The order is the preference: the search stops at the first file that exists.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kUrwFolders{{
    {"/usr/share/fonts/opentype/urw-base35/", ".otf"},
    {"/usr/share/fonts/type1/urw-base35/", ".t1"},
}};

}  // namespace

std::span<const FontAlias> standardFontAliases() { return kFontAliases; }

std::optional<std::string> fontForAlias(std::string_view alias) {
  for (const auto& entry : kFontAliases) {
    if (entry.alias == alias) return std::string(entry.fontName);
  }
  return std::nullopt;
}

bool isStandardFont(std::string_view name) {
  return std::any_of(kStandardFonts.begin(), kStandardFonts.end(), [&](const auto& font) { return font.first == name; });
}

std::string withoutSubsetTag(std::string_view name) {
  const std::size_t plus = name.find('+');
  if (plus == std::string_view::npos) return std::string(name);
  const QString tag = QString::fromUtf8(name.data(), qsizetype(plus));
  // The tag is measured in user-perceived characters, not bytes, so six accented letters count as
  // six. "ABC+Arial" gives 3 and stays whole; in "ABCDEF+Arial" the plus is at byte 6, so the
  // result starts at byte 7.
  if (std::size_t(graphemeCount(tag)) != kSubsetTagLength) return std::string(name);
  return std::string(name.substr(plus + 1));
}

namespace {

std::optional<std::string> findStandardFontFile(std::string_view urwName) {
  for (const auto& [folder, extension] : kUrwFolders) {
    std::string path = std::string(folder).append(urwName).append(extension);
    // With an error code passed in, a folder that is missing or cannot be read counts as "no file
    // here" instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> standardFontFile(const std::string& name) {
  // Looked for once per name: every lookup of "Helvetica" passes here, and the files do not come and go
  // while the program runs.
  static std::mutex lock;
  // A failed search is remembered too, so a font installed later is found only after a restart.
  static std::map<std::string_view, std::optional<std::string>> found;
  for (const auto& [standardName, urwName] : kStandardFonts) {
    if (standardName != name) continue;
    // Held during the file search as well, so two threads asking for the same name first do not
    // both search. Names outside the table never take the lock.
    std::lock_guard guard(lock);
    auto it = found.find(standardName);
    if (it == found.end()) it = found.emplace(standardName, findStandardFontFile(urwName)).first;
    return it->second;
  }
  return std::nullopt;
}

}  // namespace text
