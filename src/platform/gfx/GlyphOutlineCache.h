#pragma once
// Glyph outlines in glyph space (one unit per em), kept for the life of one drawing (or of several) so that
// a glyph shown many times is taken from its font only once, and where the glyphs of a text object fall in
// device space, so that a text drawn again (in another band of the same render) is not measured again. One
// cache may serve drawings on several threads at once. Used from inside MuPDF's device calls: nothing here
// throws.

#include <mutex>
#include <unordered_map>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/PlainOutline.h"

namespace gfx {

// One glyph of a text object as placed in device space.
struct PlacedGlyph {
  fz_rect box;    // device space, widened by the caller's margin
  bool measured;  // false: not outlined from a font (box unset)
};

// The glyphs of a text object under one transform, span after span, item after item.
struct PlacedText {
  PlacedGlyph* glyphs = nullptr;
  int count = 0;
  fz_rect bounds = fz_empty_rect;  // of every measured glyph's box
};

class GlyphOutlineCache {
 public:
  GlyphOutlineCache() = default;
  ~GlyphOutlineCache();
  GlyphOutlineCache(const GlyphOutlineCache&) = delete;
  GlyphOutlineCache& operator=(const GlyphOutlineCache&) = delete;

  // The cached outline (borrowed), or nullptr.
  const PlainOutline* find(fz_font* font, int gid) const noexcept;
  // Takes over `outline` and keeps the font. Gives the outline now cached (another thread's when it came
  // first: `outline` is then dropped), or nullptr (the caller keeps `outline`) when memory runs out.
  const PlainOutline* insert(fz_context* ctx, fz_font* font, int gid, PlainOutline* outline) noexcept;

  // The cached placement of `text` under `ctm` (borrowed), or nullptr.
  const PlacedText* findPlaced(const fz_text* text, const fz_matrix& ctm) const noexcept;
  // Takes over `placed.glyphs` (from fz_malloc) and keeps the text. Gives the placement now cached (another
  // thread's when it came first: `placed.glyphs` is then freed), or nullptr (the caller keeps the glyphs)
  // when memory runs out.
  const PlacedText* insertPlaced(fz_context* ctx, const fz_text* text, const fz_matrix& ctm,
                                 const PlacedText& placed) noexcept;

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
  struct TextKey {
    const fz_text* text;
    float a, b, c, d, e, f;
    bool operator==(const TextKey&) const = default;
  };
  struct TextKeyHash {
    size_t operator()(const TextKey& k) const noexcept;
  };
  static TextKey textKey(const fz_text* text, const fz_matrix& ctm) noexcept {
    return TextKey{text, ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
  }

  mutable std::mutex mutex_;
  std::unordered_map<Key, PlainOutline*, KeyHash> outlines_;
  std::unordered_map<TextKey, PlacedText, TextKeyHash> placed_;
};

}  // namespace gfx
