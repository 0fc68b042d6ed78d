#include "forms/FontNames.h"

#include <algorithm>

#include <QString>

#include "platform/text/Unicode.h"

namespace forms::DocumentFont {
namespace {

constexpr std::size_t kSubsetTagLength = 6;

std::string_view withoutOuterSlashes(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return name;
}

// "ABCDEF+Arial" -> "Arial": only when the first "+" follows exactly six characters, whatever they are.
std::string withoutSubsetTag(std::string_view name) {
  const std::size_t plus = name.find('+');
  if (plus == std::string_view::npos) return std::string(name);
  const QString tag = QString::fromUtf8(name.data(), qsizetype(plus));
  if (std::size_t(text::graphemeCount(tag)) != kSubsetTagLength) return std::string(name);
  return std::string(name.substr(plus + 1));
}

}  // namespace

const std::unordered_map<std::string, std::string>& standardFontAliases() {
  // A function-local static is initialised once, thread-safely, on first use.
  static const std::unordered_map<std::string, std::string> aliases = {
      {"Helv", "Helvetica"},
      {"HeBo", "Helvetica-Bold"},
      {"HeIt", "Helvetica-Oblique"},
      {"HeBI", "Helvetica-BoldOblique"},
      {"Times", "Times-Roman"},
      {"TiRo", "Times-Roman"},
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
  return aliases;
}

std::string normalizedFontName(std::string_view pdfFontName) {
  std::string name = withoutSubsetTag(withoutOuterSlashes(pdfFontName));
  const auto& aliases = standardFontAliases();
  if (auto alias = aliases.find(name); alias != aliases.end()) return alias->second;
  return name;
}

std::vector<std::string> candidateFontNames(std::string_view pdfFontName) {
  std::vector<std::string> names;
  for (std::string name : {normalizedFontName(pdfFontName), std::string(pdfFontName), withoutSubsetTag(pdfFontName)}) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace forms::DocumentFont
