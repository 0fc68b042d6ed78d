#include "platform/pdf/FontNames.h"

#include <array>
#include <utility>

#include "platform/mupdf/Guard.h"

namespace pdf {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kStandardAliases{{
    {"Helv", "Helvetica"},
    {"TiRo", "Times-Roman"},
    {"Cour", "Courier"},
    {"Symb", "Symbol"},
    {"ZaDb", "ZapfDingbats"},
}};

}  // namespace

std::optional<std::string> fontForStandardAlias(std::string_view resourceName) {
  for (const auto& [alias, font] : kStandardAliases) {
    if (alias == resourceName) return std::string(font);
  }
  return std::nullopt;
}

std::optional<std::string> standardAliasForFont(std::string_view postScriptName) {
  for (const auto& [alias, font] : kStandardAliases) {
    if (font == postScriptName) return std::string(alias);
  }
  return std::nullopt;
}

std::string withoutSubsetTag(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' && name.find('+') == 6) return std::string(name.substr(7));
  return std::string(name);
}

std::string fontNameForResource(std::string_view resourceName, std::span<pdf_obj* const> resourceDictionaries) {
  const std::string key(resourceName);
  for (pdf_obj* resources : resourceDictionaries) {
    if (!resources) continue;
    const char* found = mupdf::guarded([&](fz_context* ctx) -> const char* {
      pdf_obj* font = pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)), key.c_str());
      if (!pdf_is_dict(ctx, font)) return nullptr;
      for (pdf_obj* field : {PDF_NAME(BaseFont), PDF_NAME(FontName)}) {
        pdf_obj* value = pdf_dict_get(ctx, font, field);
        if (pdf_is_name(ctx, value)) return pdf_to_name(ctx, value);
        if (pdf_is_string(ctx, value)) return pdf_to_text_string(ctx, value);
      }
      return nullptr;
    });
    if (found && *found) return withoutSubsetTag(found);
  }
  if (auto standard = fontForStandardAlias(resourceName)) return *standard;
  return key;
}

}  // namespace pdf
