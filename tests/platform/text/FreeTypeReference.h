#pragma once
// Metrics taken straight from FreeType, apart from the code under test: the face is loaded from its file,
// unhinted, at 16 pixels per font unit, so that FreeType's 1/64-pixel rounding is far below any tolerance.

#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gfx/Rect.h"

namespace texttest {

class FreeTypeReference {
 public:
  explicit FreeTypeReference(const std::string& path);
  ~FreeTypeReference();
  FreeTypeReference(const FreeTypeReference&) = delete;
  FreeTypeReference& operator=(const FreeTypeReference&) = delete;

  int unitsPerEm() const { return face_->units_per_EM; }
  unsigned glyphFor(char32_t character) const;
  double advance(unsigned glyph, double pointSize) const;
  std::optional<gfx::Rect> inkBounds(unsigned glyph, double pointSize) const;  // exact outline bounds
  gfx::Rect controlBox(unsigned glyph, double pointSize) const;               // control points included
  double ascender(double pointSize) const;
  double descender(double pointSize) const;

  // A line as FreeType alone sets it: one glyph per character from the character map, advances summed,
  // no kerning.
  struct Line {
    double width = 0;
    std::optional<gfx::Rect> ink;
  };
  Line line(const std::u32string& text, double pointSize) const;

 private:
  void load(unsigned glyph) const;
  double toPoints(double pixels, double pointSize) const;

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace texttest
