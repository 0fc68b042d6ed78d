#pragma once
// What the appearance replay needs of the fonts of a stream's /Resources: widths and the characters of each
// code. Reads MuPDF objects on the calling thread (the document's owner, or under a reader's lock).

extern "C" {
#include <mupdf/pdf.h>
}

#include "forms/AppearanceReplay.h"

namespace forms::AppearanceReplay {

// Keyed by the /Font dictionary's keys (the names "Tf" uses); empty without resources or /Font.
FontTables fontWidthTables(pdf_obj* resources);

// One font dictionary: /FirstChar and /Widths (a composite font has none), and the characters of its codes
// from /ToUnicode, else from /Encoding (a name, or a dictionary with /BaseEncoding and /Differences).
ReplayFont replayFont(pdf_obj* font);

}  // namespace forms::AppearanceReplay
