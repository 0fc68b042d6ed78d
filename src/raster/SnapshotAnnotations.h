#pragma once
// What a page snapshot carries of the page's annotations, sorted on the main thread so that a background
// render paints a field's value exactly once and never touches a live annotation: the widgets whose own
// appearance replays, every other displayable annotation (the file's and the program's own overlays)
// recorded as a display list, and the name draw operations left to paint.

#include <span>

#include "forms/NameDrawOp.h"
#include "platform/pdf/PageBoxes.h"
#include "raster/RasterSnapshots.h"

namespace pdf {
class Page;
}

namespace raster {

// Fills the snapshot's replays, annotationMarks and ops from the page and the operations painted on it.
// Main thread. An annotation whose appearance cannot be read is left out (and logged); the rest still come.
void collectAnnotations(RasterPageSnapshot& snapshot, pdf::Page& page, std::span<const forms::NameDrawOp> ops,
                        pdf::Box displayBox);

}  // namespace raster
