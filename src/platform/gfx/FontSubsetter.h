#pragma once
// Cuts the fonts the PDF writer embedded whole down to the glyphs a document shows (HarfBuzz's subsetter),
// names them as subsets ("ABCDEF+Name"), and writes widths and text mappings for just those glyphs.
// TrueType outlines are renumbered (a CIDToGIDMap keeps the codes in the content streams valid); CFF outlines
// keep their glyph numbers. Fonts that cannot be cut (Type 1, bare CFF, failures) stay whole.
//
// A font cut before keeps the glyphs it had (its widths list them, its text map gives their characters), so
// that every appearance of a document can share one subset of a face: each new one adds its glyphs to it.
// The font programs and maps are stored deflated.

extern "C" {
#include <mupdf/pdf.h>
}

namespace gfx {

class GlyphUsage;

// Call outside any guarded call; throws mupdf::Error when the document cannot be changed.
void subsetEmbeddedFonts(pdf_document* doc, const GlyphUsage& usage);

}  // namespace gfx
