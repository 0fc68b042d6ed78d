#pragma once
// How a text box's text is really painted, read from its /DA and from its own appearance stream side by
// side (they often disagree), so that an editor laid over the box can keep the text where it is. Reports
// both and reconciles nothing. Main thread for the annotation form; any thread that may read the dictionary
// for the other. Nothing is cached.

#include <optional>

extern "C" {
#include <mupdf/pdf.h>
}

#include <QString>

#include "forms/Appearance.h"

namespace pdf {
class Annotation;
}

namespace forms::DocumentFont {

struct FreeTextPaint {
  std::optional<QString> name;             // normalised font name
  std::optional<double> explicitDASize;    // the /DA size, unless automatic
  std::optional<double> paintedSize;       // the size of the first run the stream paints
  std::optional<double> baselineFraction;  // of that run, in the stream's transformed box
  std::optional<double> leadingInset;      // from the box's left edge to the first run (left alignment only)
  std::optional<double> red, green, blue;  // from the /DA
  std::optional<Alignment> alignment;

  friend bool operator==(const FreeTextPaint&, const FreeTextPaint&) = default;
};

// The first FreeText entry of the page's /Annots within 2 points of the annotation's bounds; nothing when
// there is none.
std::optional<FreeTextPaint> freeTextPaint(const pdf::Annotation& annotation);
FreeTextPaint freeTextPaintFromDictionary(pdf_obj* dictionary, pdf_obj* catalog);

}  // namespace forms::DocumentFont
