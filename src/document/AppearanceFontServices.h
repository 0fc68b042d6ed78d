#pragma once
// What the writer needs of the platform's fonts, defined by the library in fonts/ beside this folder: widths
// of the standard fonts, whether an embedded font program has glyphs, and a line of text drawn through
// the PDF builder. The writer's byte work stays free of the drawing layers, so that it can be fuzzed alone.

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/AppearanceStreams.h"
#include "document/SingleByteEncoding.h"

namespace document {

// The advance of the text in a standard font ("Helvetica", "Times-Bold" …), in points; 0 when the face is
// unavailable.
double standardTextWidth(const std::string& baseFont, const QString& text, double size);

// Mac OS Roman as the text layer decodes it.
const SingleByteEncoding& macRomanEncoding();

// Whether the font program (the bytes of a /FontFile stream) has a glyph for every character.
bool fontProgramShows(ByteView program, std::u16string_view characters);

// A one-page PDF whose page, of the frame's size, shows the text in a font that has its characters, placed
// as a new appearance places it, with the fonts cut down to the glyphs used. Nothing when drawing fails.
std::optional<Bytes> drawnLinePage(const QString& text, const LineStyle& style, const AppearanceFrame& frame);

struct LineToDraw {
  QString text;
  LineStyle style;
  AppearanceFrame frame;
};

// drawnLinePage for several lines at once: a page for each, in order, all drawn with one font per face, cut
// down to the glyphs of every line.
std::optional<Bytes> drawnLinePages(const std::vector<LineToDraw>& lines);

}  // namespace document
