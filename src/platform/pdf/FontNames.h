#pragma once
// Names of the fonts that /DA strings refer to by resource name.

#include <optional>
#include <span>
#include <string>
#include <string_view>

extern "C" {
#include <mupdf/pdf.h>
}

namespace pdf {

// The standard abbreviations of form fonts (text/StandardFonts.h). Reading knows all of them; writing uses
// only those MuPDF's appearance synthesis knows (Helv, TiRo, Cour, Symb, ZaDb).
std::optional<std::string> fontForStandardAlias(std::string_view resourceName);
std::optional<std::string> standardAliasForFont(std::string_view postScriptName);

// The PostScript name a font resource name stands for: the /BaseFont (or /FontName) of the font of that name
// in the first of the resource dictionaries (each one holding /Font) that has it, subset tag dropped; else the
// standard alias; else the resource name itself. Null dictionaries are skipped. Call outside guarded code.
std::string fontNameForResource(std::string_view resourceName, std::span<pdf_obj* const> resourceDictionaries);

}  // namespace pdf
