/*
 * Reads page boxes and rotation from a page dictionary. Each box falls back to a wider one when
 * its entry is unusable: bleed, trim and art to crop, crop to media, media to US Letter.
 */
#include "platform/mupdf/PageBoxes.h"

namespace mupdf {

namespace {

// A box as written, or nothing (an empty rect) when the entry is missing or not a four-number array.
fz_rect rectEntry(fz_context* ctx, pdf_obj* array) {
  if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) < 4) return fz_empty_rect;
  const float a = pdf_array_get_real(ctx, array, 0), b = pdf_array_get_real(ctx, array, 1);
  const float c = pdf_array_get_real(ctx, array, 2), d = pdf_array_get_real(ctx, array, 3);
  // Corners may be written in either order: [612 792 0 0] becomes 0, 0, 612, 792.
  return fz_make_rect(fz_min(a, c), fz_min(b, d), fz_max(a, c), fz_max(b, d));
}

pdf_obj* boxName(PageBox box) {
  switch (box) {
    case PageBox::media: return PDF_NAME(MediaBox);
    case PageBox::crop: return PDF_NAME(CropBox);
    case PageBox::bleed: return PDF_NAME(BleedBox);
    case PageBox::trim: return PDF_NAME(TrimBox);
    case PageBox::art: return PDF_NAME(ArtBox);
  }
  return PDF_NAME(MediaBox);
}

}  // namespace

fz_rect readPageBox(fz_context* ctx, pdf_obj* page, PageBox box) {
  fz_rect media = rectEntry(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
  // A box with no width or height counts as empty too, so it takes the same fallback as a missing
  // one.
  if (fz_is_empty_rect(media)) media = kUsLetter;
  if (box == PageBox::media) return media;
  fz_rect crop = rectEntry(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox)));
  if (fz_is_empty_rect(crop)) crop = media;
  if (box == PageBox::crop) return crop;
  // Bleed, trim and art boxes are not inherited.
  const fz_rect own = rectEntry(ctx, pdf_dict_get(ctx, page, boxName(box)));
  return fz_is_empty_rect(own) ? crop : own;
}

int readPageRotation(fz_context* ctx, pdf_obj* page) {
  const int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
  if (rotate % 90 != 0) return 0;
  // The remainder keeps the sign of a negative value, so a turn is added first: -90 gives 270, and
  // 450 gives 90.
  return ((rotate % 360) + 360) % 360;
}

}  // namespace mupdf
