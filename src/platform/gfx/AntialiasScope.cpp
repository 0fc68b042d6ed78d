#include "platform/gfx/AntialiasScope.h"

#include "platform/mupdf/Context.h"

namespace gfx {

AntialiasScope::AntialiasScope(std::optional<int> graphicsBits) {
  if (!graphicsBits) return;
  ctx_ = mupdf::context();
  graphics_ = fz_graphics_aa_level(ctx_);
  text_ = fz_text_aa_level(ctx_);
  fz_set_graphics_aa_level(ctx_, *graphicsBits);
  // Levels above 8 are rasteriser rules for shapes; aliased targets outline their glyphs, so text gets none.
  fz_set_text_aa_level(ctx_, *graphicsBits > 8 ? 0 : *graphicsBits);
}

AntialiasScope::~AntialiasScope() {
  if (!ctx_) return;
  fz_set_graphics_aa_level(ctx_, graphics_);
  fz_set_text_aa_level(ctx_, text_);
}

}  // namespace gfx
