/*
 * Turns drawings into lists of glyphs with their positions, by recording them in a MuPDF display
 * list and running text extraction over it. Pages are drawn through a graphics context and
 * overlays straight onto a list device, but both end in the same extraction. A recording has to be
 * closed before it is read.
 */
#include "PlacedGlyphs.h"

#include "platform/gfx/Context.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/PageDrawing.h"

namespace formstest {
namespace {

std::vector<PlacedGlyph> glyphsOf(fz_stext_page* text) {
  std::vector<PlacedGlyph> glyphs;
  for (fz_stext_block* b = text->first_block; b; b = b->next) {
    // The block's data is a union, so u.t may be read only for text blocks.
    if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
      for (fz_stext_char* c = l->first_char; c; c = c->next) {
        glyphs.push_back({char32_t(c->c), c->origin.x, c->origin.y, c->size});
      }
  }
  return glyphs;
}

}  // namespace

std::vector<PlacedGlyph> glyphsOf(const mupdf::DisplayListRef& list) {
  fz_display_list* l = list.get();
  // The new page is adopted at once, so the handle releases it when this function ends; the glyphs
  // returned are copies.
  mupdf::StextPageRef text = mupdf::StextPageRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_stext_options options{};
    options.flags = FZ_STEXT_INHIBIT_SPACES;  // only the glyphs drawn
    return fz_new_stext_page_from_display_list(ctx, l, &options);
  }));
  return glyphsOf(text.get());
}

std::vector<PlacedGlyph> drawnGlyphs(const std::function<void(gfx::Context&)>& draw) {
  mupdf::DisplayListRef list;
  {
    auto context = gfx::Context::forDisplayList(list, {0, 0, 2000, 2000});
    draw(context);
    // Finished before the list is read, so the extraction sees the complete recording.
    context.finish();
  }
  return glyphsOf(list);
}

mupdf::DisplayListRef overlayRecording(const pdf::OverlayAnnotation& overlay) {
  auto list = mupdf::DisplayListRef::adopt(
      mupdf::guarded([](fz_context* ctx) { return fz_new_display_list(ctx, fz_rect{0, 0, 2000, 2000}); }));
  fz_display_list* target = list.get();
  auto device = mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_list_device(ctx, target); }));
  overlay.draw(device.get(), gfx::Affine::identity());  // outside any guarded call, as page views draw overlays
  fz_device* open = device.get();
  // MuPDF expects a device to be closed when its drawing is complete, and dropping the handle does
  // not do that.
  mupdf::guarded([&](fz_context* ctx) { fz_close_device(ctx, open); });
  return list;
}

std::vector<PlacedGlyph> overlayGlyphs(const pdf::OverlayAnnotation& overlay) { return glyphsOf(overlayRecording(overlay)); }

std::vector<PlacedGlyph> pageGlyphs(pdf::Page& page) {
  return drawnGlyphs([&](gfx::Context& context) { pdf::drawPage(context, page); });
}

// Keeps the order of extraction and does not sort by position.
std::u32string charactersOf(const std::vector<PlacedGlyph>& glyphs) {
  std::u32string s;
  for (const PlacedGlyph& g : glyphs) s.push_back(g.character);
  return s;
}

}  // namespace formstest
