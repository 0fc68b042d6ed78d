#pragma once
// Glyph outlines in glyph space (one unit per em), kept for the life of one drawing so that a glyph shown
// many times is taken from its font only once. Used from inside MuPDF's device calls: nothing here throws.

#include <unordered_map>

extern "C" {
#include <mupdf/fitz.h>
}

namespace gfx {

class GlyphOutlineCache {
 public:
  GlyphOutlineCache() = default;
  ~GlyphOutlineCache();
  GlyphOutlineCache(const GlyphOutlineCache&) = delete;
  GlyphOutlineCache& operator=(const GlyphOutlineCache&) = delete;

  // The cached outline (borrowed), or nullptr.
  fz_path* find(fz_font* font, int gid) const noexcept;
  // Takes over `outline` and keeps the font; false (the caller keeps the outline) when memory runs out.
  bool insert(fz_context* ctx, fz_font* font, int gid, fz_path* outline) noexcept;

 private:
  struct Key {
    fz_font* font;
    int gid;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      return std::hash<const void*>()(k.font) ^ (static_cast<size_t>(k.gid) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::unordered_map<Key, fz_path*, KeyHash> outlines_;
};

}  // namespace gfx
