/*
 * Finds the annotation whose rectangle matches given bounds and returns its decoded normal
 * appearance with box, matrix and resources. The search in appearanceStream tests each entry's
 * /Rect first and decodes a stream only after a match, then reads /BBox and /Matrix from that
 * stream. The number arrays pass through leadingNumbers. A MuPDF error in the guarded reads
 * becomes an empty result, so the search can pass over a damaged entry and go on.
 */
#include "forms/AppearanceStreams.h"

#include <cmath>

#include "forms/PdfObjects.h"
#include "platform/mupdf/Guard.h"

namespace forms::AppearanceReplay {

namespace po = pdfobjects;

namespace {

// The first `count` (at most 6) elements of the array under `key`, all numbers. One guarded read for the
// lot and no allocation: every widget's /Rect and its stream's /BBox and /Matrix pass here.
struct LeadingNumbers {
  bool ok;
  double values[6];
};

LeadingNumbers leadingNumbers(pdf_obj* dictionary, pdf_obj* key, int count) {
  try {
    return mupdf::guarded([&](fz_context* ctx) {
      LeadingNumbers r{false, {}};
      pdf_obj* array = pdf_dict_get(ctx, dictionary, key);
      // A longer array passes and its extra elements are ignored; a shorter one fails before any
      // element is read.
      if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) < count) return r;
      for (int i = 0; i < count; ++i) {
        pdf_obj* item = pdf_array_get(ctx, array, i);
        // One element that is no number rejects the whole array: pdf_to_real would turn it into 0
        // and so give a plausible but false rectangle or matrix.
        if (!pdf_is_number(ctx, item)) return r;
        r.values[i] = pdf_to_real(ctx, item);
      }
      r.ok = true;
      return r;
    });
  } catch (const mupdf::Error&) {
    return LeadingNumbers{false, {}};
  }
}

}  // namespace

std::optional<gfx::Rect> rectValue(pdf_obj* dictionary, pdf_obj* key) {
  const LeadingNumbers v = leadingNumbers(dictionary, key, 4);
  if (!v.ok) return std::nullopt;
  const double* n = v.values;
  // The two corners may come in either order: [110 40 10 20] gives x 10, y 20, width 100, height
  // 20.
  return gfx::Rect{std::min(n[0], n[2]), std::min(n[1], n[3]), std::abs(n[2] - n[0]), std::abs(n[3] - n[1])};
}

std::optional<gfx::Affine> matrixValue(pdf_obj* dictionary) {
  const LeadingNumbers v = leadingNumbers(dictionary, PDF_NAME(Matrix), 6);
  if (!v.ok) return std::nullopt;
  const double* n = v.values;
  return gfx::Affine{n[0], n[1], n[2], n[3], n[4], n[5]};
}

pdf_obj* normalAppearanceStream(pdf_obj* annotation) {
  // One guarded read: every widget of a form asks, some more than once.
  try {
    return mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
      pdf_obj* ap = pdf_dict_get(ctx, annotation, PDF_NAME(AP));
      if (!pdf_is_dict(ctx, ap)) return nullptr;
      pdf_obj* normal = pdf_dict_get(ctx, ap, PDF_NAME(N));
      return pdf_is_stream(ctx, normal) ? normal : nullptr;
    });
  } catch (const mupdf::Error&) {
    return nullptr;
  }
}

bool rectMatchesBounds(const gfx::Rect& rect, const gfx::Rect& boundsIn) {
  // Only the bounds are standardised here; the rectangle must already have a non-negative width
  // and height, as rectValue gives it.
  const gfx::Rect bounds = boundsIn.standardized();
  return std::abs(rect.midX() - bounds.midX()) < 2.0 && std::abs(rect.midY() - bounds.midY()) < 2.0 &&
         std::abs(rect.width - bounds.width) < 2.0 && std::abs(rect.height - bounds.height) < 2.0;
}

std::optional<AppearanceStream> appearanceStream(pdf_obj* annots, const gfx::Rect& bounds) {
  if (!po::isArray(annots)) return std::nullopt;
  for (int i = 0, n = po::length(annots); i < n; ++i) {
    pdf_obj* entry = po::item(annots, i);
    if (!po::isDictionary(entry)) continue;
    const auto rect = rectValue(entry, PDF_NAME(Rect));
    if (!rect || !rectMatchesBounds(*rect, bounds)) continue;
    pdf_obj* stream = normalAppearanceStream(entry);
    if (!stream) continue;
    auto data = po::streamData(stream);
    // A match without a readable stream does not end the search, since a later entry may cover the
    // same place.
    if (!data) continue;
    const gfx::Rect standard = bounds.standardized();
    // The defaults also replace a /BBox or /Matrix that is present but malformed. The box starts
    // at (0, 0) and not at the bounds' corner, because it is in the stream's space, not the
    // page's.
    AppearanceStream found{std::move(*data), rectValue(stream, PDF_NAME(BBox)).value_or(gfx::Rect{0, 0, standard.width, standard.height}),
                           matrixValue(stream).value_or(gfx::Affine::identity()), nullptr};
    pdf_obj* resources = po::get(stream, PDF_NAME(Resources));
    if (po::isDictionary(resources)) found.resources = resources;
    return found;
  }
  return std::nullopt;
}

}  // namespace forms::AppearanceReplay
