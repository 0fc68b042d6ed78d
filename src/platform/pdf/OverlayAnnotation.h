#pragma once
// The program's own annotation: it lives only in the page model (PageAnnotations::overlays()), has a name and
// bounds in PDF user space, draws itself through a callback, and is never written to any file.

#include <functional>
#include <string>
#include <string_view>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"

namespace pdf {

class OverlayAnnotation {
 public:
  // Draws the overlay on `device`; `userToDevice` maps the page's user space (y up) to the device. Called on
  // the main thread outside any guarded call; it may record into a display list for other threads.
  using Draw = std::function<void(fz_device* device, const gfx::Affine& userToDevice)>;

  OverlayAnnotation(std::string name, const gfx::Rect& bounds, Draw draw);

  const std::string& name() const { return name_; }
  const gfx::Rect& bounds() const { return bounds_; }
  void setBounds(const gfx::Rect& bounds) { bounds_ = bounds; }
  // The text it shows, for whoever lists it (the drawing is the callback's).
  const std::string& contents() const { return contents_; }
  void setContents(std::string_view text) { contents_ = text; }

  void draw(fz_device* device, const gfx::Affine& userToDevice) const;
  // The drawing recorded into a display list of those bounds, in the page's user space. Records outside any
  // guarded call, as draw() requires; a drawing that fails is logged and keeps what it drew.
  mupdf::DisplayListRef record(const gfx::Rect& bounds) const;

 private:
  std::string name_;
  gfx::Rect bounds_;
  std::string contents_;
  Draw draw_;
};

}  // namespace pdf
