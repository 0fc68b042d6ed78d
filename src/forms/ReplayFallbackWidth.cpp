// Widths of characters shown with fonts the stream's resources give no width table for: measured with the
// drawing fonts of the font's name. Kept apart from the replay so that the replay itself needs no font files.
#include <algorithm>

#include "forms/AppearanceReplay.h"
#include "forms/DrawingFonts.h"
#include "forms/GlyphCoverage.h"
#include "platform/text/Unicode.h"

namespace forms::AppearanceReplay {

double fallbackCharacterWidth(const QString& character, const QString& fontName, double fontSize) {
  const double s = std::max(1.0, fontSize);
  const std::string name = fontName.toStdString();
  std::optional<text::Font> font = DocumentFont::drawingFont(name, character, s);
  if (!font) {
    auto candidates = DocumentFont::candidateFonts(name, s);
    if (candidates.empty()) return double(text::graphemeCount(character)) * fontSize * 0.5;
    font = candidates.front();
  }
  // Measured at the size asked for: the lookup size is only kept at 1 or more.
  const double scale = fontSize / s;
  std::vector<text::GlyphId> glyphs;
  if (DocumentFont::coversText(character, *font)) {
    glyphs = font->glyphsForUnits(character);
  } else if (auto mapped = DocumentFont::glyphs(character, *font)) {
    glyphs = *mapped;
  }
  double width = 0;
  for (double a : font->advances(glyphs)) width += a;
  return width * scale;
}

}  // namespace forms::AppearanceReplay
