#pragma once
// One field value as it is painted into one widget: the text, where, in which font and colour, how it is
// aligned, and the widget's own chrome. Plain values; the font inside is shared and never changed.

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "forms/Appearance.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/text/Font.h"
#include "platform/text/Layout.h"

namespace forms {

struct FieldChrome {
  std::int64_t rotation = 0;  // degrees as stored on the widget, not reduced (450 and -90 stay)
  bool comb = false;          // one character per cell
  std::optional<std::int64_t> maxLength;  // the number of comb cells
  std::optional<gfx::Rgba> background;    // fills the field rectangle
  std::optional<gfx::Rgba> border;        // a 1-point frame inside the field rectangle
  std::optional<double> baselineFraction;  // baseline above the text rectangle's bottom, as part of its height

  friend bool operator==(const FieldChrome&, const FieldChrome&) = default;
};

// A value's line as the fitting set it, so that painting need not shape it again. Painting takes it only for
// the very line and font it paints; it is no part of an operation's value (operations equal but for it are
// equal).
struct FittedLine {
  QString text;  // the single line painted
  text::Font font;
  text::Layout layout;
};
struct FittedLineRef {
  std::shared_ptr<const FittedLine> line;
  friend bool operator==(const FittedLineRef&, const FittedLineRef&) { return true; }
};

struct NameDrawOp {
  int pageIndex = 0;
  QString text;
  gfx::Rect bounds;  // the widget rectangle in the page's PDF user space, never rotated
  text::Font font;   // face and point size
  gfx::Rgba color = gfx::Rgba::black();
  bool centered = false;  // alignment == center; kept for the stored form, painting reads `alignment`
  DocumentFont::Alignment alignment = DocumentFont::Alignment::left;
  double leadingInset = 0;  // points between the field edge and the text
  FieldChrome chrome;
  FittedLineRef fitted = {};  // nothing for operations not made by fitting

  friend bool operator==(const NameDrawOp&, const NameDrawOp&) = default;
};

// An opaque colour from three components, only when all three are present.
inline std::optional<gfx::Rgba> opaqueRgb(std::optional<double> red, std::optional<double> green,
                                          std::optional<double> blue) {
  if (!red || !green || !blue) return std::nullopt;
  return gfx::Rgba{float(*red), float(*green), float(*blue), 1};
}

}  // namespace forms
