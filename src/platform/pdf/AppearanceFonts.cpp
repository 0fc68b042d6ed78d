#include "platform/pdf/AppearanceFonts.h"

#include <array>
#include <mutex>

#include "platform/mupdf/Guard.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace pdf {

namespace {

constexpr std::array<std::string_view, 12> kLatinStandardFonts{
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};

std::mutex providerLock;
AppearanceFontProvider& provider() {
  static AppearanceFontProvider instance;
  return instance;
}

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

void setAppearanceFontProvider(AppearanceFontProvider newProvider) {
  std::lock_guard lock(providerLock);
  provider() = std::move(newProvider);
}

AppearanceFont appearanceFontNamed(std::string_view postScriptName) {
  const std::string name(postScriptName);
  if (isLatinStandard(name)) return {builtInFont(name), name, true};
  if (name == "Symbol" || name == "ZapfDingbats") return {builtInFont(name), name, false};
  AppearanceFontProvider lookup;
  {
    std::lock_guard lock(providerLock);
    lookup = provider();
  }
  if (lookup && !name.empty()) {
    // MuPDF embeds TrueType and OpenType fonts; others (Type 1 files, say) would make writing fail.
    if (auto font = lookup(name); font && pdf_font_writing_supported(font.get())) return {std::move(font), name, false};
  }
  return {builtInFont("Helvetica"), "Helvetica", true};
}

}  // namespace pdf
