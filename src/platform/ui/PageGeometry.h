#pragma once
// Where a page's points land on screen.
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
