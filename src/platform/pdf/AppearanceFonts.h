#pragma once
// Fonts for the appearance streams this layer writes. The 14 standard fonts are MuPDF's own; any other font
// is looked up by PostScript name through the text layer (fonts registered by this process, then installed
// ones). Helvetica stands in for a name nobody knows, and for a font MuPDF cannot embed.

#include <string>
#include <string_view>

#include "platform/mupdf/Handles.h"

namespace pdf {

struct AppearanceFont {
  mupdf::FontRef font;
  std::string postScriptName;  // of the font found: Helvetica when the name was unknown
  // One of the 12 Latin standard fonts: written as a simple font in WinAnsiEncoding, not embedded.
  bool standardLatin = false;
};

AppearanceFont appearanceFontNamed(std::string_view postScriptName);

}  // namespace pdf
