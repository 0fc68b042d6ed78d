/*
 * Builds the text of an appearance stream and the dictionary that goes with it, and holds small
 * helpers for reading rectangles, replacing bytes and writing font names. appearanceFrame comes
 * first: it gives the upright size in which lineAppearanceContent places the text, and
 * formXObjectDictionary writes that size as /BBox with the /Matrix that turns it back.
 */
#include "document/AppearanceStreams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "objects/Dictionary.h"
#include "objects/Syntax.h"
#include "platform/core/Numbers.h"

namespace document {

AppearanceFrame appearanceFrame(double rectWidth, double rectHeight, int rotation) {
  // The second modulo brings negative angles into range: -90 becomes 270.
  const int quarter = ((rotation % 360) + 360) % 360;
  const double w = std::abs(rectWidth);
  const double h = std::abs(rectHeight);
  // A quarter turn swaps the sides: a 200 by 50 rectangle at 90 gives a frame 50 wide and 200
  // high. Angles that are not multiples of 90 count as 0.
  if (quarter == 90 || quarter == 270) return {h, w, quarter};
  return {w, h, quarter == 180 ? 180 : 0};
}

std::string lineAppearanceContent(const LineStyle& style, const AppearanceFrame& frame,
                                  const std::vector<ShownText>& pieces) {
  std::string content = "BT /" + style.fontResource + " " + formatNumber(style.size) + " Tf " +
                        formatNumber(style.colour[0]) + " " + formatNumber(style.colour[1]) + " " +
                        formatNumber(style.colour[2]) + " rg ";
  const double y = lineBaselineY(style, frame.height);
  if (style.combCells > 0) {
    const double cell = frame.width / style.combCells;
    double previous = 0;
    double previousY = 0;
    // Pieces beyond the number of cells are left out.
    for (std::size_t k = 0; k < pieces.size() && k < static_cast<std::size_t>(style.combCells); ++k) {
      const double x = cell * static_cast<double>(k) + (cell - pieces[k].width) / 2;
      // Td moves from the start of the previous piece, not from the origin, so differences are
      // written. With four cells in a width of 100 and pieces 5 wide, x is 10, 35, 60 and 85,
      // written as 10, 25, 25 and 25.
      content += formatNumber(x - previous) + " " + formatNumber(y - previousY) + " Td " + pieces[k].token + " Tj ";
      previous = x;
      previousY = y;
    }
    return content + "ET";
  }
  double width = 0;
  std::string shown;
  for (const ShownText& piece : pieces) {
    width += piece.width;
    shown += piece.token;
  }
  const double x = lineStartX(style, frame.width, width);
  return content + formatNumber(x) + " " + formatNumber(y) + " Td " + shown + " Tj ET";
}

std::string formXObjectDictionary(std::string_view resources, std::int64_t length, const AppearanceFrame& frame) {
  std::string text = "<< /Type /XObject /Subtype /Form /BBox [0 0 " + formatNumber(frame.width) + " " +
                     formatNumber(frame.height) + "]";
  // No shift is needed, because a viewer fits the turned box onto the annotation's /Rect. At 90, a
  // 50 by 200 frame covers x from -200 to 0 and y from 0 to 50.
  switch (frame.rotation) {
    case 90: text += " /Matrix [0 1 -1 0 0 0]"; break;
    case 180: text += " /Matrix [-1 0 0 -1 0 0]"; break;
    case 270: text += " /Matrix [0 -1 1 0 0 0]"; break;
    default: break;
  }
  text += " /Resources ";
  text += resources;
  text += " /Length " + std::to_string(length) + " >>";
  return text;
}

std::string fontResources(std::string_view fontResource, std::int64_t fontObject) {
  return "<< /Font << /" + std::string(fontResource) + " " + std::to_string(fontObject) + " 0 R >> >>";
}

std::optional<PdfRect> rectValue(std::string_view key, ByteView dictionary) {
  const auto value = objects::dictionaryValue(key, dictionary);
  if (!value) return std::nullopt;
  std::vector<double> numbers;
  for (const std::string& piece : objects::splitOnAnyOf(objects::latin1View(*value), "[] \n\r\t")) {
    if (const auto number = core::parseNumber(piece)) numbers.push_back(*number);
    if (numbers.size() == 4) break;
  }
  if (numbers.size() < 4) return std::nullopt;
  // The array holds two corners: [10 20 110 70] becomes x 10, y 20, width 100 and height 50.
  // Corners in reverse order give negative sizes, which appearanceFrame makes positive.
  return PdfRect{numbers[0], numbers[1], numbers[2] - numbers[0], numbers[3] - numbers[1]};
}

// Replaces the bytes from begin up to, but not including, end. Both must lie within the stream
// with begin not after end; nothing here checks that.
Bytes replacedRange(ByteView stream, std::int64_t begin, std::int64_t end, std::string_view token) {
  Bytes out(stream.begin(), stream.begin() + begin);
  appendText(out, token);
  out.insert(out.end(), stream.begin() + end, stream.end());
  return out;
}

std::string pdfFontName(std::string_view requested) {
  std::string_view name = requested;
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  // An empty name, or one made of slashes only, falls back to Helvetica.
  if (name.empty()) name = "Helvetica";
  std::string out;
  for (char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Bytes that would end or change a PDF name are written as "#" and two hex digits: "Arial
    // Bold" becomes "Arial#20Bold". "#" itself is escaped because it starts such a sequence.
    if (byte < '!' || byte > '~' || byte == '#' || objects::isDelimiter(byte) || byte == ')' || byte == '{' ||
        byte == '}' || byte == '%') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "#%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace document
