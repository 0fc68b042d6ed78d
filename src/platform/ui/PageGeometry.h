#pragma once
// Where a page's points land on screen.
//
// The coordinate spaces the platform layer converts between, and who converts:
//
//   MuPDF page space --pdf::Page::pageToUser()--> PDF user space --PageGeometry::userToDisplay()--> display space
//   (y down, crop box's top-left,                  (y up, as written,                                  (points, y down,
//    /Rotate applied; what MuPDF's                  no rotation; every                                  turned box)
//    run and text calls use)                        pdf:: and gfx:: value)                                  |
//                                                                                         PagePlacement (origin, scale)
//                                                                                                           v
//   device pixels <--x pixelRatio (DocumentLayout, snapToDevicePixels)-- view <--scroll offset-- document space
//   (backing images; BackingRenderer:                                   (view units:             (DocumentLayout:
//    userToRegionPixels, deviceRectOf)                                   PageView::pageToView/    all pages laid out,
//                                                                        viewToPage)              view units)
//
// - MuPDF page space <-> PDF user space: pdf::Page::userToPage() / pageToUser() (pdf_page_transform).
// - PDF user space <-> view: PagePlacement::toView / toUser, through display space (PageView::pageToView,
//   viewToPage); the placement's origin is the page's rectangle in document space minus the scroll offset.
// - document space: DocumentLayout::pageRects; PageView::visibleRect() is the viewport in it.
// - device pixels: view units times the pixel ratio; page origins are snapped to whole device pixels, and
//   renderPageRegion/userToRegionPixels map PDF user space straight to a backing image's pixels.
//
// Display space: the page's display box turned by its /Rotate (clockwise as shown), y down, origin at the
// top-left corner of the turned box, in points. The view places display space at an origin with a scale.
// Quarter turns map with coefficients of 0 and +-1 only, so no rotation adds rounding error.

#include <QPointF>
#include <QRectF>

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/PageBoxes.h"

namespace pdf {
class Page;
}

namespace ui {

struct PageGeometry {
  gfx::Rect box;     // the display box in PDF user space (y up)
  int rotation = 0;  // 0, 90, 180 or 270

  // The turned box's size in points.
  gfx::Size displaySize() const;
  gfx::Affine userToDisplay() const;
  gfx::Affine displayToUser() const;

  friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

// How a page shows with a display box: the box clipped to the media box (the media box when they do not
// meet) and the page's rotation.
PageGeometry pageGeometry(const pdf::Page& page, pdf::Box box);

// A page as laid out in the view: display space scaled by `scale` view units per point, its origin at
// `origin` (view coordinates, on whole device pixels).
struct PagePlacement {
  PageGeometry geometry;
  QPointF origin;
  double scale = 1;

  gfx::Affine userToView() const;
  QRectF viewRect() const;

  QPointF toView(gfx::Point userPoint) const;
  gfx::Point toUser(QPointF viewPoint) const;
  // Rectangles map to the bounds of their mapped corners (exact under quarter turns).
  QRectF toView(const gfx::Rect& userRect) const;
  gfx::Rect toUser(const QRectF& viewRect) const;
};

}  // namespace ui
