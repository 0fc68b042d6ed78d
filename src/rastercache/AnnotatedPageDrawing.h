#pragma once
// What a thumbnail draws over the page's contents: the page's annotations, each as the page view shows it
// (text widgets whose appearance the program replays left out), then the name overlays. Page contents off.
// Main thread (the annotations are live objects of the open document).

#include <span>

#include "forms/NameDrawOp.h"

namespace gfx {
class Context;
}
namespace pdf {
class Page;
}

namespace rastercache {

// Draws into a context whose user space is the page's.
void drawAnnotatedPage(pdf::Page& page, std::span<const forms::NameDrawOp> overlays, gfx::Context& context);

}  // namespace rastercache
