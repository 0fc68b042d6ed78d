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

}  // namespace pdf
