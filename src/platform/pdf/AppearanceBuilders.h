#pragma once
// Appearance forms for the kinds of annotation this layer draws itself, from plain values. Boxes are the
// annotation's /Rect in user space; quads and ink points are in user space too.

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Quad.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/pdf/AnnotationTypes.h"
#include "platform/pdf/AppearanceStream.h"

namespace pdf {

// Each quad filled, multiplied onto the page.
AppearanceForm highlightAppearance(const gfx::Rect& rect, const std::vector<gfx::Quad>& quads, const gfx::Rgba& color);

// A line along each quad at a fraction of its height above the bottom edge (underline, strike-out).
AppearanceForm textLineAppearance(const gfx::Rect& rect, const std::vector<gfx::Quad>& quads, const gfx::Rgba& color,
                                  float heightFraction);

// Each path stroked with round caps and joins.
AppearanceForm inkAppearance(const gfx::Rect& rect, const std::vector<InkPath>& paths, const gfx::Rgba& color,
                             float width);

// A speech-bubble icon filling the box.
AppearanceForm noteAppearance(const gfx::Rect& rect, const gfx::Rgba& color);

struct FreeTextLook {
  gfx::Rect rect;
  int rotation = 0;  // the annotation's /Rotate: the text runs turned by that many degrees
  std::string contents;
  AnnotationFont font;
  gfx::Rgba textColor;
  TextAlignment alignment = TextAlignment::left;
  std::optional<gfx::Rgba> background;
  float borderWidth = 0;
};

// The text wrapped into the box; fonts become resources of `document`.
AppearanceForm freeTextAppearance(pdf_document* document, const FreeTextLook& look);

// A choice field as a reader draws it: a combo box shows the text of its chosen option; a list box shows its
// options in rows from the top, the chosen one highlighted. Background and border as the field's /MK has them.
struct ChoiceLook {
  gfx::Rect rect;                  // the widget's /Rect
  std::vector<std::string> lines;  // the texts shown (UTF-8), from the first row
  std::optional<int> selected;     // list boxes: the highlighted row
  bool listBox = false;
  float fontSize = 12;
  double rowHeight = 0;            // list boxes: the rows' pitch
  double firstRowTop = 0;          // list boxes: the first row's top edge above the box's bottom
  gfx::Rgba textColor;
  TextAlignment alignment = TextAlignment::left;
  std::optional<gfx::Rgba> background;
  std::optional<gfx::Rgba> border;
  float borderWidth = 1;
};
// In Helvetica with the Latin encoding; characters that encoding lacks show as "?".
AppearanceForm choiceAppearance(pdf_document* document, const ChoiceLook& look);

}  // namespace pdf
