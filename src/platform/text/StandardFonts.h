#pragma once
// The standard 14 PDF fonts and the URW base35 files that stand in for them.

#include <optional>
#include <string>

namespace text {

// The installed URW file for a standard name ("Helvetica-Bold" -> .../NimbusSans-Bold.otf, or its Type 1
// form when the OpenType one is missing); nothing for any other name or when neither file exists.
std::optional<std::string> standardFontFile(const std::string& name);

}  // namespace text
