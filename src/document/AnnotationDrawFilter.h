#pragma once
// Which annotations a page drawing leaves out, so that a field's value is painted once: by the widget's own
// appearance, by its replayed appearance, or by a name draw operation. One rule set for every surface: the
// page view and the raster cache ask onScreen, the printable copy asks inPrint. Main thread (the annotations
// are live objects of the open document).

#include <span>

#include "forms/NameDrawOp.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Annotation;
class OverlayAnnotation;
class Page;
}  // namespace pdf

namespace document::AnnotationDrawFilter {

// The widget draw guard: a text widget whose appearance the program replays itself (its stream still shows
// the value), so the platform's own widget drawing must leave it out.
bool replaysItself(const pdf::Annotation& annotation);

// The page view's skip predicate (ui::PageView::AnnotationSkipPredicate): true to leave the annotation out.
bool skipsOnScreen(const pdf::Page& page, const pdf::Annotation& annotation);

// Whether the printable copy draws an annotation of the file, given the operations painted on its page:
// never when it does not print; an own overlay or a widget that an operation covers is left to the
// operation; a widget that replays itself is left out; anything else is drawn, covered or not.
bool drawsInPrint(const pdf::Annotation& annotation, std::span<const forms::NameDrawOp> pageOps);
// The same for one of the program's own overlays of the page (they always print): drawn unless covered.
bool drawsInPrint(const pdf::OverlayAnnotation& overlay, std::span<const forms::NameDrawOp> pageOps);

}  // namespace document::AnnotationDrawFilter
