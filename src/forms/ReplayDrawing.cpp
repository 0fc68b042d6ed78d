#include "forms/ReplayDrawing.h"

#include <algorithm>
#include <cmath>

#include "forms/DrawingFonts.h"
#include "forms/GlyphCoverage.h"
#include "platform/gfx/Context.h"
#include "platform/text/Unicode.h"

namespace forms::AppearanceReplay {
namespace {

constexpr double kNearBlack = 0.02;

// The glyphs of one character: the character map's when the font covers it, else one glyph found for it
// (by name when the map has none); empty when there is none.
std::vector<text::GlyphId> characterGlyphs(const QString& character, const text::Font& font) {
  std::vector<text::GlyphId> glyphs;
  if (DocumentFont::coversText(character, font)) {
    for (text::GlyphId g : font.glyphsForUnits(character))
      if (g != 0) glyphs.push_back(g);  // the second unit of a surrogate pair has none
    if (!glyphs.empty()) return glyphs;
  }
  return DocumentFont::glyphs(character, font).value_or(std::vector<text::GlyphId>{});
}

void drawRun(const Run& run, const PlacementMapping& mapping, gfx::Context& context) {
  const auto font = DocumentFont::drawingFont(run.fontName.toStdString(), run.text, std::max(1.0, run.fontSize));
  if (!font) return;

  gfx::GlyphRun glyphs;
  glyphs.font = font->fzFont();
  glyphs.size = float(font->pointSize());
  glyphs.color = runFillColor(run);
  const gfx::Point origin = mapping.map(run.origin);
  double penX = origin.x;
  const QStringList characters = text::graphemeClusters(run.text);
  for (qsizetype i = 0; i < characters.size() && std::size_t(i) < run.advances.size(); ++i) {
    const QString& character = characters[i];
    double x = penX;
    bool first = true;
    for (text::GlyphId gid : characterGlyphs(character, *font)) {
      // Further glyphs of one character follow the first at its own advances.
      glyphs.glyphs.push_back({gid, first ? int(text::codePointAt(character, 0)) : 0, x, origin.y});
      x += font->advance(gid);
      first = false;
    }
    penX += run.advances[std::size_t(i)] * mapping.sx;
  }

  context.save();
  if (run.clip) context.clipToRect(mapping.mapCorners(*run.clip));
  context.drawGlyphRun(glyphs);
  context.restore();
}

}  // namespace

PlacementMapping::PlacementMapping(const Placement& placement, const gfx::Rect& targetRect)
    : matrix(placement.matrix), box(placement.matrix.apply(placement.bbox.standardized())),
      target(targetRect.standardized()) {
  if (box.width > 1) sx = target.width / box.width;
  if (box.height > 1) sy = target.height / box.height;
}

gfx::Point PlacementMapping::map(gfx::Point streamPoint) const {
  const gfx::Point p = matrix.apply(streamPoint);
  return {target.x + (p.x - box.x) * sx, target.y + (p.y - box.y) * sy};
}

gfx::Rect PlacementMapping::mapCorners(const gfx::Rect& streamRect) const {
  const gfx::Point a = map({streamRect.minX(), streamRect.minY()});
  const gfx::Point b = map({streamRect.maxX(), streamRect.maxY()});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

gfx::Rgba runFillColor(const Run& run) {
  if (run.red < kNearBlack && run.green < kNearBlack && run.blue < kNearBlack) {
    // Everything is drawn as DeviceRGB here, so the large dotted tracing fonts get the same grey as the rest.
    return gfx::Rgba::fromBytes(35, 31, 32);
  }
  return {float(run.red), float(run.green), float(run.blue), 1};
}

void draw(const Placement& placement, gfx::Context& context, const gfx::Rect& target) {
  const PlacementMapping mapping(placement, target);
  for (const Run& run : placement.runs) drawRun(run, mapping, context);
}

}  // namespace forms::AppearanceReplay
