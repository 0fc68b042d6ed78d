/*
 * Records each glyph once per font, retaining the font so its address stays a valid key; the first
 * positive character wins.
 */
#include "platform/gfx/GlyphUsage.h"

namespace gfx {

void GlyphUsage::note(fz_font* font, int gid, int unicode) noexcept {
  if (!font || gid < 0) return;
  try {
    auto it = fonts_.find(font);
    if (it == fonts_.end()) it = fonts_.emplace(font, FontGlyphs{mupdf::FontRef::retain(font), {}}).first;
    int& known = it->second.unicodeByGlyph[gid];
    if (known <= 0 && unicode > 0) known = unicode;
  } catch (...) {
    incomplete_ = true;
  }
}

}  // namespace gfx
