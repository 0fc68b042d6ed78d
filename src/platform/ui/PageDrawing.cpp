/*
 * Draws a page's display lists into a context in order: contents, annotations that are not
 * skipped, then overlays. A cancel is checked before each list and passed to MuPDF to stop within
 * one.
 */
#include "platform/ui/PageDrawing.h"

#include "platform/mupdf/Guard.h"

namespace ui {

// MuPDF's abort flag is a plain int that another thread may set, hence the atomic load.
bool PageDrawing::isCancelled() const { return cookie && __atomic_load_n(&cookie->abort, __ATOMIC_ACQUIRE) != 0; }

void PageDrawing::drawList(gfx::Context& context, const mupdf::DisplayListRef& list) const {
  if (!list || isCancelled()) return;
  fz_display_list* run = list.get();
  fz_cookie* stop = cookie;
  context.drawWithDevice([&](fz_context* ctx, fz_device* device, fz_matrix userToDevice) {
    fz_run_display_list(ctx, run, device, userToDevice, fz_infinite_rect, stop);
  });
}

void PageDrawing::drawDefault(gfx::Context& context) const {
  context.save();
  // MuPDF does not clip page contents to the box shown.
  context.clipToRect(bounds());
  if (contents) drawList(context, contents(cookie));
  if (displaysAnnotations && recording) {
    for (const auto& annotation : recording->annotations)
      if (!annotation.skipped) drawList(context, annotation.list);
    for (const auto& overlay : recording->overlays) drawList(context, overlay.list);
  }
  context.restore();
}

}  // namespace ui
