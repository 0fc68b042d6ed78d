#pragma once
// The annotation this program places over a filled widget to show its value on the page, painted with the
// same routine as every other surface (NamePainting.h). It lives only in the page's overlay list and is never
// written to any file.
//
// The painting is recorded once, when the overlay is made (main thread), as a display list; drawing the
// overlay replays that list, so page views and render threads never touch the widget or the live document.

#include <memory>

#include <QString>

#include "forms/NameDrawOp.h"

namespace pdf {
class OverlayAnnotation;
}

namespace forms {

// An overlay of that name over the operation's bounds that paints the operation; its contents are the text.
std::shared_ptr<pdf::OverlayAnnotation> makeTextOverlay(const QString& name, const NameDrawOp& op);

}  // namespace forms
