#pragma once
// Fonts for the appearance streams this layer writes. The 14 standard fonts are MuPDF's own; any other font
// comes from the provider the application installs (the text layer's lookup by PostScript name), since this
// layer knows no font files. Helvetica stands in for a name nobody knows, and for a font MuPDF cannot embed.

#include <functional>
#include <string>
#include <string_view>

#include "platform/mupdf/Handles.h"

namespace pdf {

// Returns the font of that PostScript name, or an empty reference when it has none. Called on the thread
// that writes the appearance (the main thread).
using AppearanceFontProvider = std::function<mupdf::FontRef(std::string_view postScriptName)>;
void setAppearanceFontProvider(AppearanceFontProvider provider);

struct AppearanceFont {
  mupdf::FontRef font;
  std::string postScriptName;  // of the font found: Helvetica when the name was unknown
  // One of the 12 Latin standard fonts: written as a simple font in WinAnsiEncoding, not embedded.
  bool standardLatin = false;
};

AppearanceFont appearanceFontNamed(std::string_view postScriptName);

}  // namespace pdf
