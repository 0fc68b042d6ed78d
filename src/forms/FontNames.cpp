/*
 * Turns a font name as a PDF spells it into names that a font lookup can try. candidateFontNames
 * builds on normalizedFontName, which strips the name and then consults the alias map made on
 * first use.
 */
#include "forms/FontNames.h"

#include <algorithm>

#include "platform/text/StandardFonts.h"

namespace forms::DocumentFont {
namespace {

std::string_view withoutOuterSlashes(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return name;
}

}  // namespace

const std::unordered_map<std::string, std::string>& standardFontAliases() {
  // A function-local static is initialised once, thread-safely, on first use.
  static const std::unordered_map<std::string, std::string> aliases = [] {
    std::unordered_map<std::string, std::string> byAlias;
    // emplace keeps the first entry, so a repeated alias does not replace an earlier one.
    for (const auto& entry : text::standardFontAliases()) byAlias.emplace(entry.alias, entry.fontName);
    return byAlias;
  }();
  return aliases;
}

std::string normalizedFontName(std::string_view pdfFontName) {
  // Slashes go first so that a subset tag stands at the very start when it is looked for.
  std::string name = text::withoutSubsetTag(withoutOuterSlashes(pdfFontName));
  const auto& aliases = standardFontAliases();
  if (auto alias = aliases.find(name); alias != aliases.end()) return alias->second;
  return name;
}

std::vector<std::string> candidateFontNames(std::string_view pdfFontName) {
  std::vector<std::string> names;
  // "ABCDEF+Arial" gives "Arial", then "ABCDEF+Arial"; the third form is "Arial" again and is
  // skipped.
  for (std::string name : {normalizedFontName(pdfFontName), std::string(pdfFontName), text::withoutSubsetTag(pdfFontName)}) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace forms::DocumentFont
