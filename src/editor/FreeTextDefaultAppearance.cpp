/*
 * Builds the font, size and colour operators of a text box as one string, carrying over only the
 * colour part of the old value.
 */
#include "editor/FreeTextDefaultAppearance.h"

#include <algorithm>
#include <charconv>

#include "document/AppearanceStreams.h"

namespace editor {
namespace {

std::string_view trimmedBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string colourPart(const std::optional<std::string>& oldValue) {
  if (oldValue) {
    const std::size_t at = oldValue->find("Tf ");
    if (at != std::string::npos) {
      // Skipping three characters steps over "Tf " itself: "/F 12 Tf 1 0 0 rg" leaves "1 0 0 rg".
      // If only blanks remain, the default black is used.
      const std::string_view rest = trimmedBlanks(std::string_view(*oldValue).substr(at + 3));
      if (!rest.empty()) return std::string(rest);
    }
  }
  return "0 g";
}

// "%g": general form, six significant digits, never the locale's decimal comma.
std::string generalNumber(double value) {
  char buffer[32];
  // Six digits with sign and exponent fit easily in 32 characters, so the error code needs no
  // check; 12.0 gives "12".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string defaultAppearanceString(std::string_view postScriptName, double pointSize,
                                    const std::optional<std::string>& oldValue) {
  return "/" + document::pdfFontName(postScriptName) + " " + generalNumber(std::max(1.0, pointSize)) + " Tf " +
         colourPart(oldValue);
}

}  // namespace editor
