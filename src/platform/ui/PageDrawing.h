#pragma once
// What the page drawing hooks get besides their context: a snapshot of the page that the main thread takes
// when it hands the page to a drawing worker. Immutable afterwards, so a worker may read every part of it.
//
// The page's contents come from the view's reader copy of the document (pdf::Reader) where the document is
// as it was opened, read on the worker; otherwise from a list the main thread recorded from the live page.
// Everything that needs the live document (annotations, widgets, the program's own overlays) is in the main
// thread's recording as display lists, which are immutable and safe to run on any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/core/Uuid.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "platform/ui/PageDisplayLists.h"
#include "platform/ui/PageGeometry.h"

namespace ui {

struct PageDrawing {
  int pageIndex = -1;           // the page's index in the view when it was handed over
  core::Uuid pageID;            // the page's stable identity
  std::uint64_t revision = 0;   // the page revision being drawn
  PageGeometry geometry;        // the display box (clipped to the media box, PDF user space) and rotation
  bool displaysAnnotations = true;
  // The main thread's recording: each annotation and widget of the file with its list and whether the skip
  // predicate leaves it out, then the overlays. Its live objects (`annotation`, `overlay`) are for identity
  // only: never call into them off the main thread.
  std::shared_ptr<const PageRecording> recording;
  // Gives the page's contents as a list in PDF user space, not clipped; throws mupdf::Error when the page
  // cannot be read. Set by the view.
  std::function<mupdf::DisplayListRef(fz_cookie*)> contents;
  // Aborted once the page's image is no longer wanted (scrolled away, a newer revision or scale, the view
  // or document closing). MuPDF stops at its next step; what was drawn is then thrown away.
  fz_cookie* cookie = nullptr;
  // Where the view keeps the part of the page the hooks said they drew (PageView::drewPart); set by the view,
  // written only by the worker drawing this page.
  std::optional<gfx::Rect>* drawnPart = nullptr;

  gfx::Rect bounds() const { return geometry.box; }
  bool isCancelled() const;
  // Runs a list into the context with the cookie, so that a cancel stops it early.
  void drawList(gfx::Context& context, const mupdf::DisplayListRef& list) const;
  // The default drawing: the contents clipped to the display box, then each annotation the skip predicate
  // keeps, then the overlays; no annotation when the page does not display them. Throws mupdf::Error.
  void drawDefault(gfx::Context& context) const;
};

}  // namespace ui
