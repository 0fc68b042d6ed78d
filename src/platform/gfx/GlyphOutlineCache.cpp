#include "platform/gfx/GlyphOutlineCache.h"

#include <cstdint>
#include <cstring>

#include "platform/core/Hash.h"
#include "platform/mupdf/Context.h"

namespace gfx {

namespace {
size_t floatBits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
}  // namespace

size_t GlyphOutlineCache::TextKeyHash::operator()(const TextKey& k) const noexcept {
  std::uint64_t h = std::hash<const void*>()(k.text);
  for (const float v : {k.a, k.b, k.c, k.d, k.e, k.f}) core::combineHash(h, floatBits(v));
  return h;
}

GlyphOutlineCache::~GlyphOutlineCache() {
  fz_context* ctx = mupdf::context();
  for (const auto& [key, outline] : outlines_) {
    dropPlainOutline(ctx, outline);
    fz_drop_font(ctx, key.font);
  }
  for (const auto& [key, placed] : placed_) {
    fz_free(ctx, placed.glyphs);
    fz_drop_text(ctx, key.text);
  }
}

const PlainOutline* GlyphOutlineCache::find(fz_font* font, int gid) const noexcept {
  const std::lock_guard lock(mutex_);
  const auto it = outlines_.find(Key{font, gid});
  return it == outlines_.end() ? nullptr : it->second;
}

const PlainOutline* GlyphOutlineCache::insert(fz_context* ctx, fz_font* font, int gid,
                                              PlainOutline* outline) noexcept {
  {
    const std::lock_guard lock(mutex_);
    try {
      const auto [it, added] = outlines_.emplace(Key{font, gid}, outline);
      if (!added) {
        dropPlainOutline(ctx, outline);
        return it->second;
      }
    } catch (...) {
      return nullptr;
    }
  }
  // A kept font cannot be freed and its address reused while its outlines are cached.
  fz_keep_font(ctx, font);
  return outline;
}

const PlacedText* GlyphOutlineCache::findPlaced(const fz_text* text, const fz_matrix& ctm) const noexcept {
  const std::lock_guard lock(mutex_);
  const auto it = placed_.find(textKey(text, ctm));
  return it == placed_.end() ? nullptr : &it->second;
}

const PlacedText* GlyphOutlineCache::insertPlaced(fz_context* ctx, const fz_text* text, const fz_matrix& ctm,
                                                  const PlacedText& placed) noexcept {
  const PlacedText* cached = nullptr;
  {
    const std::lock_guard lock(mutex_);
    try {
      const auto [it, added] = placed_.emplace(textKey(text, ctm), placed);
      if (!added) {
        fz_free(ctx, placed.glyphs);
        return &it->second;
      }
      cached = &it->second;  // entries stay where they are as the map grows
    } catch (...) {
      return nullptr;
    }
  }
  // As for fonts: a kept text is not freed, so no other text takes its address while its placement is cached.
  fz_keep_text(ctx, text);
  return cached;
}

}  // namespace gfx
