/*
 * Turns what a face states in font units into points. Every measure is multiplied by scale(), the
 * point size divided by the units per em: at 12 points and 1000 units, an advance of 500 becomes
 * 6. Nothing is cached here, so each call asks the face again.
 */
#include "platform/text/Font.h"

#include <QChar>

#include "platform/text/Unicode.h"

namespace text {

Font::Font(std::shared_ptr<const FontFace> face, double pointSize, std::string name)
    : face_(std::move(face)), size_(pointSize), name_(std::move(name)) {
  if (name_.empty()) name_ = face_->names().postScriptName;
}

std::vector<GlyphId> Font::glyphsForUnits(QStringView text) const {
  // All entries start as 0, so units that get no glyph need no further step. "A", a surrogate pair
  // and "B" make four entries: A's glyph, the pair's glyph, 0 and B's glyph.
  std::vector<GlyphId> glyphs(std::size_t(text.size()), 0);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char32_t character = codePointAt(text, i);
    if (!QChar::isSurrogate(character)) glyphs[std::size_t(i)] = face_->glyphForCodePoint(character);
    if (QChar::requiresSurrogates(character)) ++i;  // the low surrogate keeps 0
  }
  return glyphs;
}

double Font::advance(GlyphId glyph) const { return face_->advance(glyph) * scale(); }

std::vector<double> Font::advances(std::span<const GlyphId> glyphs) const {
  std::vector<double> result;
  result.reserve(glyphs.size());
  for (GlyphId glyph : glyphs) result.push_back(advance(glyph));
  return result;
}

double Font::ascender() const { return face_->ascender() * scale(); }
double Font::descender() const { return face_->descender() * scale(); }
double Font::leading() const { return face_->lineGap() * scale(); }

gfx::Rect Font::scaled(const gfx::Rect& units) const {
  const double s = scale();
  return {units.x * s, units.y * s, units.width * s, units.height * s};
}

gfx::Rect Font::boundingBox() const { return scaled(face_->boundingBox()); }

std::optional<gfx::Rect> Font::glyphBounds(GlyphId glyph) const {
  if (auto units = face_->inkBounds(glyph)) return scaled(*units);
  return std::nullopt;
}

gfx::Path Font::outline(GlyphId glyph) const { return face_->outline(glyph, scale()); }

}  // namespace text
