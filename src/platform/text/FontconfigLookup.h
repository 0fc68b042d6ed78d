#pragma once
// Queries of the system's font database (fontconfig). Read-only: nothing here adds fonts or changes
// fontconfig's configuration. Callers serialise the calls.

#include <optional>
#include <string>

namespace text {

struct FontFileLocation {
  std::string path;
  int index = 0;  // face within a collection
};

// An installed face whose PostScript name, full name or family name is exactly `name`, in that order of
// preference. Names that fontconfig would only substitute (aliases, near matches) give nothing.
std::optional<FontFileLocation> installedFaceNamed(const std::string& name);
// The PostScript name of the installed face of exactly that family and style ("DejaVu Sans", "Bold"); nothing
// when no face has both.
std::optional<std::string> installedPostScriptName(const std::string& family, const std::string& style);
// An installed face with a glyph for the character, as fontconfig prefers them; nothing when none has one.
std::optional<FontFileLocation> installedFaceCovering(char32_t character);

}  // namespace text
