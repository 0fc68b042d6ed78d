#pragma once
// The font and point size a value is set in so that it fits its field. Measures come from the text layer:
// HarfBuzz advances (kerning and ligatures applied) and ink bounds exact to the glyph outlines.
//
// A value is measured as the one line it is painted as: a hard line break (CR, LF, CR LF, U+2028, U+2029)
// counts as one space, and white space at the end of the line adds nothing to the layout width, since no
// ink follows it.
//
// Pure; any thread, inside the caller's FontDocumentScope when there is one.

#include <QStringView>

#include "forms/FormTextStyle.h"
#include "forms/NameDrawOp.h"
#include "platform/gfx/Rect.h"
#include "platform/text/Font.h"

namespace forms {

// Height a line may take in a field of height h: h - 10 below 80 points, else h - 6; at least 8.
double availableNameHeight(double fieldHeight);
// Width left for the text after the leading inset and 8 points: at least 4.
double availableNameWidth(double fieldWidth, double leadingInset);

// The largest size (within 18 halvings between 8 and the start size) at which the text fits the rectangle;
// 8 when nothing fits. A text that cannot fit is therefore set at 8 and may run past the field.
double fittedFontSize(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style);

// nameFont of (text, fittedFontSize(...), style), with one face lookup less.
text::Font fittedNameFont(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style);

struct FittedName {
  text::Font font;     // as fittedNameFont gives
  FittedLineRef line;  // the text set in that font, when painting can take it as it is
};
FittedName fittedName(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style);

// The face the text is set in at that size: the drawing font of the style's font name for the text, for an
// empty text the first candidate font of that name; else "Helvetica", else the system font.
text::Font nameFont(QStringView text, double size, const FormTextStyle& style);

// Width and height of the ink of the text set on one line in nameFont of (text, size, style); zero without ink.
gfx::Size measuredInkSize(QStringView text, double size, const FormTextStyle& style);

// The text as the single line it is measured and painted as: hard line breaks become spaces.
QString singleLineText(QStringView text);

}  // namespace forms
