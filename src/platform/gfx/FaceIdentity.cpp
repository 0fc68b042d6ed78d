#include "platform/gfx/FaceIdentity.h"

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfx {

namespace {
constexpr std::uint32_t kFakeBold = 1;
constexpr std::uint32_t kFakeItalic = 2;

// MuPDF fills a font's digest the first time it is asked for and keeps it in the font, which threads share.
std::mutex& digestLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

bool faceIdentity(fz_context* ctx, fz_font* font, FaceIdentity* identity) noexcept {
  if (!font || !font->buffer || !font->ft_face) return false;
  {
    // Throws only for a font without a buffer, which has been left out.
    const std::lock_guard lock(digestLock());
    fz_font_digest(ctx, font, identity->digest);
  }
  identity->faceIndex = static_cast<std::int32_t>(static_cast<FT_Face>(font->ft_face)->face_index);
  const fz_font_flags_t& flags = font->flags;
  identity->synthetic = (flags.fake_bold ? kFakeBold : 0) | (flags.fake_italic ? kFakeItalic : 0);
  return true;
}

int stretchedWidth(fz_font* font, int gid) noexcept {
  // As MuPDF decides whether to stretch an outline.
  if (!font->flags.ft_stretch || !font->width_table) return -1;
  return gid < font->width_count ? font->width_table[gid] : font->width_default;
}

}  // namespace gfx
