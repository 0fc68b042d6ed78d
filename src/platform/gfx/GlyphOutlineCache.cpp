#include "platform/gfx/GlyphOutlineCache.h"

#include "platform/mupdf/Context.h"

namespace gfx {

GlyphOutlineCache::~GlyphOutlineCache() {
  fz_context* ctx = mupdf::context();
  for (const auto& [key, outline] : outlines_) {
    fz_drop_path(ctx, outline);
    fz_drop_font(ctx, key.font);
  }
}

fz_path* GlyphOutlineCache::find(fz_font* font, int gid) const noexcept {
  const auto it = outlines_.find(Key{font, gid});
  return it == outlines_.end() ? nullptr : it->second;
}

bool GlyphOutlineCache::insert(fz_context* ctx, fz_font* font, int gid, fz_path* outline) noexcept {
  try {
    if (!outlines_.emplace(Key{font, gid}, outline).second) return false;
  } catch (...) {
    return false;
  }
  // A kept font cannot be freed and its address reused while its outlines are cached.
  fz_keep_font(ctx, font);
  return true;
}

}  // namespace gfx
