#pragma once
// Reads the text look of a field or annotation dictionary with field inheritance: the form's /AcroForm
// defaults, then each /Parent from the farthest down to the dictionary itself (nearer wins), the font
// resource name resolved to the font's own name and normalised, and the baseline of the dictionary's own
// normal appearance stream. Reads MuPDF objects on the calling thread (the document's owner, or under a
// reader's lock); nothing is cached here.

#include <optional>

extern "C" {
#include <mupdf/pdf.h>
}

#include "forms/Appearance.h"
#include "platform/core/Bytes.h"
#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"

namespace forms::DocumentFont {

Appearance fieldDictionaryAppearance(pdf_obj* dictionary, pdf_obj* catalog);
// The same with the form's own entries read already (formDefaultsAppearance), for callers reading many.
Appearance fieldDictionaryAppearance(pdf_obj* dictionary, pdf_obj* catalog, const Appearance& formDefaults);
// The own entries of the catalog's /AcroForm; empty without one.
Appearance formDefaultsAppearance(pdf_obj* catalog);

// The entries of one dictionary alone: /Q, /DA (its size and font name, else those of the last font
// operator of its own normal appearance stream), /Ff comb, /MaxLen and /MK.
Appearance ownEntries(pdf_obj* dictionary);

// The normal appearance stream of an annotation dictionary: its bytes, /BBox (default (0, 0, 1, 1)) and
// /Matrix (default identity).
struct StreamGeometry {
  core::Bytes text;
  gfx::Rect bbox;
  gfx::Affine matrix;
};
std::optional<StreamGeometry> streamGeometry(pdf_obj* annotation);
// ownEntries with the dictionary's stream geometry read already (`known` holds nothing when it has none).
Appearance ownEntries(pdf_obj* dictionary, const std::optional<StreamGeometry>* known);

// The origin of the first text run of the stream, through its matrix; nothing when there is no run or the
// box or point is not finite.
std::optional<gfx::Point> firstRunOrigin(core::ByteView text, const gfx::Affine& matrix, const gfx::Rect& box);

// Height of the first baseline above the bottom of the transformed box, as a fraction of its height; nothing
// when the box is 1 point high or less.
std::optional<double> baselineFraction(const StreamGeometry& geometry);

// A colour array as RGB: 1 (grey), 3 (RGB) or 4 (CMYK) numbers; anything else is no colour.
struct Rgb {
  double red, green, blue;
};
std::optional<Rgb> colourArray(pdf_obj* array);

// The font's own name (/BaseFont, else /FontName) for a resource name, searched through the chain's /DR,
// /Resources, /Font and appearance resources, nearest first, then the form's /AcroForm.
std::optional<QString> resolveFontResource(const QString& resourceName, pdf_obj* dictionary, pdf_obj* catalog);

}  // namespace forms::DocumentFont
