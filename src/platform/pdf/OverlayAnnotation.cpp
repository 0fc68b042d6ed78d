#include "platform/pdf/OverlayAnnotation.h"

namespace pdf {

OverlayAnnotation::OverlayAnnotation(std::string name, const gfx::Rect& bounds, Draw draw)
    : name_(std::move(name)), bounds_(bounds), draw_(std::move(draw)) {}

void OverlayAnnotation::draw(fz_device* device, const gfx::Affine& userToDevice) const {
  if (draw_) draw_(device, userToDevice);
}

}  // namespace pdf
