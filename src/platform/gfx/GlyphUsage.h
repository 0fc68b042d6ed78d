#pragma once
// The glyphs shown in each font while writing a PDF, so that each embedded font can be cut down to them.

#include <map>

#include "platform/mupdf/Handles.h"

namespace gfx {

class GlyphUsage {
 public:
  struct FontGlyphs {
    mupdf::FontRef font;
    std::map<int, int> unicodeByGlyph;  // glyph id -> first character seen for it (0 when none)
  };

  // Safe to call from inside MuPDF callbacks: never throws; when memory runs out the record is marked
  // incomplete, and an incomplete record must not be used to cut fonts.
  void note(fz_font* font, int gid, int unicode) noexcept;

  const std::map<fz_font*, FontGlyphs>& fonts() const { return fonts_; }
  bool incomplete() const { return incomplete_; }

 private:
  std::map<fz_font*, FontGlyphs> fonts_;
  bool incomplete_ = false;
};

}  // namespace gfx
