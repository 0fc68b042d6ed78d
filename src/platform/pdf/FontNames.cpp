/*
 * Turns the font resource names of /DA strings into PostScript names and back. Reading tries the
 * given resource dictionaries in order, then the standard alias table, and falls back on its
 * input. Writing consults the alias table alone and can come back empty-handed.
 */
#include "platform/pdf/FontNames.h"

#include "platform/mupdf/Guard.h"
#include "platform/text/StandardFonts.h"

namespace pdf {

namespace {

// The abbreviations MuPDF's own appearance synthesis knows; new /DA strings use only these.
constexpr std::string_view kSynthesisedAliases[] = {"Helv", "TiRo", "Cour", "Symb", "ZaDb"};

}  // namespace

std::optional<std::string> fontForStandardAlias(std::string_view resourceName) { return text::fontForAlias(resourceName); }

std::optional<std::string> standardAliasForFont(std::string_view postScriptName) {
  for (const auto& entry : text::standardFontAliases()) {
    if (entry.fontName != postScriptName) continue;
    // A matching font whose alias is not in the list does not end the search: a later entry may
    // give the same font a usable alias.
    for (std::string_view known : kSynthesisedAliases)
      if (known == entry.alias) return std::string(entry.alias);
  }
  return std::nullopt;
}

std::string fontNameForResource(std::string_view resourceName, std::span<pdf_obj* const> resourceDictionaries) {
  // MuPDF needs a zero-terminated key, which a string_view does not promise.
  const std::string key(resourceName);
  for (pdf_obj* resources : resourceDictionaries) {
    if (!resources) continue;
    const char* found = mupdf::guarded([&](fz_context* ctx) -> const char* {
      pdf_obj* font = pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)), key.c_str());
      if (!pdf_is_dict(ctx, font)) return nullptr;
      // A /BaseFont that is neither name nor string falls through to /FontName.
      for (pdf_obj* field : {PDF_NAME(BaseFont), PDF_NAME(FontName)}) {
        pdf_obj* value = pdf_dict_get(ctx, font, field);
        if (pdf_is_name(ctx, value)) return pdf_to_name(ctx, value);
        if (pdf_is_string(ctx, value)) return pdf_to_text_string(ctx, value);
      }
      return nullptr;
    });
    // An empty name counts as not found, so the next dictionary gets its turn.
    if (found && *found) return text::withoutSubsetTag(found);
  }
  if (auto standard = fontForStandardAlias(resourceName)) return *standard;
  return key;
}

}  // namespace pdf
