#pragma once
// The pieces of appearance streams the writer makes or edits: the one-line text content of a field or
// text box (and its comb form), the Form XObject dictionary, a /Rect read from raw bytes, and an existing
// stream with its last shown string replaced.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/UpdateFormat.h"

namespace document {

struct PdfRect {
  double x = 0;
  double y = 0;
  double width = 0;   // x2 - x1, as written (not normalised)
  double height = 0;
};

// How one line of text is set in a new appearance.
struct LineStyle {
  std::string fontResource;                 // a PDF name without "/", already escaped
  double size = 12;
  std::array<double, 3> colour{0, 0, 0};
  int alignment = 0;                        // 1 centre, 2 right, anything else left
  // The number of comb cells (/MaxLen of a comb field), or 0 for a plain line.
  int combCells = 0;
};

// The form's own frame: a widget turned by /MK /R 90 or 270 lays its text along the rectangle's height.
struct AppearanceFrame {
  double width = 0;    // of the text line's frame (the /BBox)
  double height = 0;
  int rotation = 0;    // 0, 90, 180 or 270, counter-clockwise
};
AppearanceFrame appearanceFrame(double rectWidth, double rectHeight, int rotation);

// One shown piece: a string token and the advance of its text in points.
struct ShownText {
  std::string token;
  double width = 0;
};

// Where a line's text starts: x 2 from the left, centred or 2 from the right edge by its measured width
// (at least 1); y a quarter of the size above the bottom, kept between 1 and the height less 1.
inline double lineStartX(const LineStyle& style, double frameWidth, double textWidth) {
  if (style.alignment == 1) return std::max(1.0, (frameWidth - textWidth) / 2);
  if (style.alignment == 2) return std::max(1.0, frameWidth - 2 - textWidth);
  return 2;
}
inline double lineBaselineY(const LineStyle& style, double frameHeight) {
  return std::max(1.0, std::min(style.size * 0.25, frameHeight - 1));
}

// "BT /F size Tf r g b rg x y Td (text) Tj ET"; a comb field gets one piece per cell, each centred in it.
std::string lineAppearanceContent(const LineStyle& style, const AppearanceFrame& frame,
                                  const std::vector<ShownText>& pieces);

// "<< /Type /XObject /Subtype /Form /BBox [0 0 w h] (/Matrix …) /Resources … /Length n >>"
std::string formXObjectDictionary(std::string_view resources, std::int64_t length, const AppearanceFrame& frame);
// "<< /Font << /F N 0 R >> >>"
std::string fontResources(std::string_view fontResource, std::int64_t fontObject);

// The numbers of a key's array value; nothing with fewer than four.
std::optional<PdfRect> rectValue(std::string_view key, ByteView dictionary);

// The stream with the byte range [begin, end) replaced by the token; bytes elsewhere stay as they were.
Bytes replacedRange(ByteView stream, std::int64_t begin, std::int64_t end, std::string_view token);

// A font name as a PDF name: "/" trimmed from both ends, "Helvetica" when nothing is left, every delimiter,
// "#", space and byte outside "!"..."~" written as #xx.
std::string pdfFontName(std::string_view requested);

}  // namespace document
