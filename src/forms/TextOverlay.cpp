/*
 * Records one drawing operation into a display list and wraps that list in an annotation which
 * replays it whenever it is drawn.
 */
#include "forms/TextOverlay.h"

#include "forms/NamePainting.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/pdf/OverlayAnnotation.h"

namespace forms {

std::shared_ptr<pdf::OverlayAnnotation> makeTextOverlay(const QString& name, const NameDrawOp& op) {
  mupdf::DisplayListRef list;
  {
    auto context = gfx::Context::forDisplayList(list, op.bounds);
    drawNameOp(op, context);
    context.finish();
  }
  // The list is captured by value, so the closure holds its own reference and the recording
  // outlives this function; op is not captured.
  auto draw = [list](fz_device* device, const gfx::Affine& userToDevice) {
    fz_display_list* recorded = list.get();
    const fz_matrix ctm = gfx::toFz(userToDevice);
    mupdf::guarded([&](fz_context* ctx) { fz_run_display_list(ctx, recorded, device, ctm, fz_infinite_rect, nullptr); });
  };
  auto overlay = std::make_shared<pdf::OverlayAnnotation>(name.toStdString(), op.bounds, std::move(draw));
  overlay->setContents(op.text.toStdString());
  return overlay;
}

}  // namespace forms
