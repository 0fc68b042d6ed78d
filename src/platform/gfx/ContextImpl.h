#pragma once
// What a context holds, shared with the code that makes contexts for particular targets.

#include <optional>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/gfx/Pixmap.h"

namespace gfx {

struct Context::Impl {
  struct State {
    Affine transform;  // user space -> the target's default user space
    Rgba fill = Rgba::black();
    Rgba stroke = Rgba::black();
    float alpha = 1;
    StrokeStyle strokeStyle;
    int clipDepth = 0;  // clips pushed on the device so far
  };

  mupdf::DeviceRef device;
  fz_matrix base = fz_identity;  // the target's default user space -> device space
  std::optional<int> antialiasBits;  // raster targets: graphics antialiasing level to draw with
  State state;
  std::vector<State> saved;
  bool finished = false;

  // Opaque pixmap targets: the pixels (shared), made fully opaque again when the context finishes.
  std::optional<Pixmap> opaqueTarget;

  // Bounds targets: where the bbox device accumulates (device space = user space), and where it goes.
  fz_rect collected = fz_empty_rect;
  std::optional<Rect>* boundsOut = nullptr;
};

}  // namespace gfx
