#pragma once
// The five page boxes of a page dictionary, in PDF user space (y up, as written in the file, standardised so
// that x0 <= x1 and y0 <= y1). Shared by the live document and the read-only reader.
//
// Defaults follow the PDF rules: /MediaBox and /CropBox are inherited through the page tree; a missing media
// box is US Letter; a missing crop box is the media box; missing bleed, trim and art boxes are the crop box.
// Boxes are not clipped to the media box.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace mupdf {

enum class PageBox { media, crop, bleed, trim, art };

inline constexpr fz_rect kUsLetter{0, 0, 612, 792};

// Reads one box of a page dictionary. Call inside mupdf::guarded (it uses MuPDF calls only).
fz_rect readPageBox(fz_context* ctx, pdf_obj* pageObject, PageBox box);

// The page's /Rotate (inherited), normalised to 0, 90, 180 or 270; a value that is not a multiple of 90 counts
// as 0, as MuPDF draws it. Call inside mupdf::guarded.
int readPageRotation(fz_context* ctx, pdf_obj* pageObject);

}  // namespace mupdf
