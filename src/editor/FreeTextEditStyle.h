#pragma once
// The look a text box's editor takes from the box: face, size in page points, colour, alignment, and where
// the painted first line sits. The box's /DA, its own appearance stream and its annotation font often
// disagree; the painted text wins where it is close to what the /DA asks for.

#include <QString>

#include <optional>

#include "forms/Appearance.h"
#include "forms/FreeTextPaint.h"
#include "platform/gfx/Rgba.h"
#include "platform/pdf/AnnotationTypes.h"
#include "platform/text/Font.h"

namespace pdf {
class Annotation;
}

namespace editor {

struct FreeTextEditStyle {
  QString faceName;  // normalised; "Helvetica" when nothing names one
  double pointSize = 12;
  gfx::Rgba color = gfx::Rgba::black();
  pdf::TextAlignment alignment = pdf::TextAlignment::left;
  std::optional<double> baselineFraction;  // none: the line is centred vertically
  double leadingInset = 0;                 // page points from the left edge, left alignment only
  // The face `faceName` resolves to, at `pointSize`: its ascender and descender place the first baseline.
  // None when no font resolves (the editor's own font stands in).
  std::optional<text::Font> font;
};

// What is read of a box (each part may be missing).
struct FreeTextStyleSources {
  forms::DocumentFont::Appearance appearance;                // the widget-appearance reading
  std::optional<forms::DocumentFont::FreeTextPaint> paint;   // its painted text
  std::optional<forms::DocumentFont::Appearance> da;         // its /DA, parsed
  std::optional<pdf::AnnotationFont> font;                   // the annotation's own font
  pdf::TextAlignment alignment = pdf::TextAlignment::left;   // the annotation's own /Q
  std::optional<gfx::Rgba> fontColor;                        // the annotation's own font colour
};

FreeTextEditStyle freeTextEditStyle(const FreeTextStyleSources& sources);
// The same, read from the box.
FreeTextEditStyle makeFreeTextEditStyle(const pdf::Annotation& box);

}  // namespace editor
