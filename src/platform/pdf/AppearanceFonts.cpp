/*
 * Finds a font for a PostScript name, trying MuPDF's built-in fonts first, then the text layer,
 * and ending at Helvetica. The name in the result tells which font was chosen, so callers should
 * use it rather than the one they asked for.
 */
#include "platform/pdf/AppearanceFonts.h"

#include <array>

#include "platform/mupdf/Guard.h"
#include "platform/text/FontService.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace pdf {

namespace {

constexpr std::array<std::string_view, 12> kLatinStandardFonts{
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};

// The match is exact, case included: "helvetica" is not found here and goes on to the text layer.
bool isLatinStandard(std::string_view name) {
  for (auto standard : kLatinStandardFonts) {
    if (standard == name) return true;
  }
  return false;
}

mupdf::FontRef builtInFont(const std::string& name) {
  return mupdf::FontRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_base14_font(ctx, name.c_str()); }));
}

}  // namespace

AppearanceFont appearanceFontNamed(std::string_view postScriptName) {
  const std::string name(postScriptName);
  if (isLatinStandard(name)) return {builtInFont(name), name, true};
  // Built in too, but with symbol encodings of their own, so they must not be written in
  // WinAnsiEncoding.
  if (name == "Symbol" || name == "ZapfDingbats") return {builtInFont(name), name, false};
  if (!name.empty()) {
    // MuPDF embeds TrueType and OpenType fonts; others (Type 1 files, say) would make writing fail.
    if (const auto found = text::FontService::fontNamed(name, 12)) {
      if (auto font = found->fzFont(); font && pdf_font_writing_supported(font.get())) return {std::move(font), name, false};
    }
  }
  return {builtInFont("Helvetica"), "Helvetica", true};
}

}  // namespace pdf
