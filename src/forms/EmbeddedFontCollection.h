#pragma once
// Finds the font files a document embeds (form default resources, page resources, annotation appearances)
// and takes each into the embedded font registry under the document's identity. Everything it cannot read
// is skipped silently.

#include <map>
#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"

namespace pdf {
class Document;
class Reader;
}

namespace forms::DocumentFont {

// Font name -> font file bytes, for one registration call. Each name keeps the largest file found under it.
using FontFileTable = std::map<std::string, std::shared_ptr<const core::Bytes>>;

// The live document (main thread), under its own identity. Does nothing while it is locked or has no page.
void registerEmbeddedFonts(const pdf::Document& document);
// PDF file bytes, read by a private reader; no password is tried. Any thread.
void registerEmbeddedFontsFromData(core::ByteView pdfBytes, std::optional<core::Uuid> owner);
// The same through a reader already open (a document's opened reader, unlocked as the document is). Any thread.
void registerEmbeddedFontsFromReader(const pdf::Reader& reader, std::optional<core::Uuid> owner);

// The steps of the walk, over objects of a document the calling thread may use.
// The catalog, and each page alike: its /AcroForm /DR, its /Resources, its own /Font, then its /Annots.
void collectCatalogFontDictionaries(pdf_obj* catalog, FontFileTable& table);
// Every dictionary entry of the /Font of `dictionary`.
void collectFontDictionaries(pdf_obj* dictionary, FontFileTable& table);
// The fonts of the "N", "R" and "D" appearance streams of each annotation in /Annots of `dictionary`;
// appearance state dictionaries are not looked into.
void collectAnnotationFontDictionaries(pdf_obj* dictionary, FontFileTable& table);
// One font dictionary: the first of /FontFile2, /FontFile3, /FontFile of its descriptor, under the
// descriptor's /FontName (else the base name, else "Embedded"), that name normalized, and the base name;
// a composite font contributes its first descendant's file instead.
void embeddedFontData(pdf_obj* font, FontFileTable& table);

}  // namespace forms::DocumentFont
