/*
 * Runs an overlay's drawing callback, either directly on a device or into a new display list.
 */
#include "platform/pdf/OverlayAnnotation.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"

namespace pdf {

OverlayAnnotation::OverlayAnnotation(std::string name, const gfx::Rect& bounds, Draw draw)
    : name_(std::move(name)), bounds_(bounds), draw_(std::move(draw)) {}

void OverlayAnnotation::draw(fz_device* device, const gfx::Affine& userToDevice) const {
  if (draw_) draw_(device, userToDevice);
}

mupdf::DisplayListRef OverlayAnnotation::record(const gfx::Rect& bounds) const {
  const fz_rect area = gfx::toFz(bounds);
  auto list = mupdf::DisplayListRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_display_list(ctx, area); }));
  fz_display_list* target = list.get();
  auto device = mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_list_device(ctx, target); }));
  try {
    // The identity transform leaves the recorded commands in user space, so the transform to a
    // device is applied when the list is replayed.
    draw(device.get(), gfx::Affine::identity());
  } catch (const std::exception& error) {
    qCWarning(lcDocument, "an overlay could not be drawn: %s", error.what());
  }
  fz_device* open = device.get();
  // Done after a failed drawing too: a list device must be closed before its last reference is
  // dropped.
  mupdf::guarded([&](fz_context* ctx) { fz_close_device(ctx, open); });
  return list;
}

}  // namespace pdf
