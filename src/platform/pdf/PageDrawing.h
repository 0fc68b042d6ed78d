#pragma once
// Draws a PDF page into a context, in the page's own PDF user space (y up, as written, no /Rotate): the
// contents clipped to the display box, then each annotation in the page's /Annots order unless left out,
// then the caller's overlays in the same space.

#include <functional>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/PageBoxes.h"

namespace pdf {

class Page;
class Reader;

struct PageDrawOptions {
  Box displayBox = Box::crop;
  bool drawContents = true;
  // The page's switch for showing annotations: when off, no annotation is drawn.
  bool displaysAnnotations = true;
  // Returns true for an annotation (widgets included) that must not be drawn. Called on the drawing thread.
  std::function<bool(pdf_annot*)> skipAnnotation;
  // Draws on top of everything, in the page's user space.
  std::function<void(gfx::Context&)> drawOverlays;
};

// A page of the live document; main thread only.
void drawPage(gfx::Context& context, Page& page, const PageDrawOptions& options = {});
// A page of a reader; any thread. Holds the reader's lock while MuPDF reads the page.
void drawPage(gfx::Context& context, const Reader& reader, int pageIndex, const PageDrawOptions& options = {});

// Maps a page's user space onto a target of the displayed size (the box turned by the page's /Rotate,
// clockwise as shown), with the box's lower-left corner at the origin, y up: the transform that shows the
// page upright in a context whose user space is the target's.
gfx::Affine displayTransform(const gfx::Rect& box, int rotation);

}  // namespace pdf
