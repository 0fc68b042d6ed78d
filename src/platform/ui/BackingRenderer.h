#pragma once
// Draws part of a page into a new opaque image at a given pixel scale, through a drawing function that works
// in the page's PDF user space (the page-drawing hooks of the view).

#include <QImage>
#include <QRect>

#include <functional>

#include "platform/gfx/Context.h"
#include "platform/ui/PageGeometry.h"

namespace ui {

// `region` is in device pixels from the top-left corner of the page's display space drawn at `pixelScale`
// device pixels per point. The image starts white; `draw` gets a context whose user space is the page's PDF
// user space and whose transform() maps it to the image's pixels (y up from the bottom-left corner).
// Errors thrown by `draw` come out to the caller, so that no half-drawn image is kept as done; a null image
// when no image of that size can be made (logged).
QImage renderPageRegion(const PageGeometry& geometry, double pixelScale, const QRect& region,
                        const std::function<void(gfx::Context&)>& draw);

// The transform renderPageRegion hands to `draw`: PDF user space to the region's pixels, y up.
gfx::Affine userToRegionPixels(const PageGeometry& geometry, double pixelScale, const QRect& region);

// The device pixels of the page (at `pixelScale`) that a user-space rectangle touches.
QRect deviceRectOf(const PageGeometry& geometry, double pixelScale, const gfx::Rect& userRect);

}  // namespace ui
