#pragma once
// A font: a face at a point size. An immutable value; copies share the face and may be used on any thread.
// Sizes are in points, y up from the baseline, unhinted.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QStringView>

#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "platform/text/FontFace.h"

namespace text {

class Font {
 public:
  // `name` is the PostScript name the font answers to; empty means the face's own.
  Font(std::shared_ptr<const FontFace> face, double pointSize, std::string name = {});

  // The name it was asked for by (the standard "Helvetica" for its stand-in), else the face's own.
  const std::string& postScriptName() const { return name_; }
  double pointSize() const { return size_; }
  Font withSize(double pointSize) const { return Font(face_, pointSize, name_); }
  const FontFace& face() const { return *face_; }
  const std::shared_ptr<const FontFace>& sharedFace() const { return face_; }

  // One glyph per UTF-16 unit, 0 where the font has none. A surrogate pair gives the glyph of its
  // character, then 0; a lone surrogate gives 0.
  std::vector<GlyphId> glyphsForUnits(QStringView text) const;
  GlyphId glyphForCodePoint(char32_t codePoint) const { return face_->glyphForCodePoint(codePoint); }
  GlyphId glyphNamed(const std::string& glyphName) const { return face_->glyphNamed(glyphName); }
  int glyphCount() const { return face_->glyphCount(); }

  double advance(GlyphId glyph) const;
  std::vector<double> advances(std::span<const GlyphId> glyphs) const;
  double ascender() const;   // positive
  double descender() const;  // below the baseline: usually negative
  double leading() const;    // extra space between lines
  gfx::Rect boundingBox() const;  // the union of all glyphs as the font states it
  // The ink of one glyph drawn at the origin; nothing for a glyph without ink.
  std::optional<gfx::Rect> glyphBounds(GlyphId glyph) const;
  // The glyph's outline drawn at the origin; empty when it has none.
  gfx::Path outline(GlyphId glyph) const;

  // The MuPDF font to draw these glyphs with (a new reference).
  mupdf::FontRef fzFont() const { return mupdf::FontRef::retain(face_->fzFont()); }

  // Same face at the same size.
  friend bool operator==(const Font& a, const Font& b) { return a.face_ == b.face_ && a.size_ == b.size_; }

 private:
  double scale() const { return size_ / face_->unitsPerEm(); }  // points per font unit
  gfx::Rect scaled(const gfx::Rect& units) const;

  std::shared_ptr<const FontFace> face_;
  double size_;
  std::string name_;
};

}  // namespace text
