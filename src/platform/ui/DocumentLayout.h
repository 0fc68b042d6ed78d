#pragma once
// Where each page sits in the scrolled document, in view units (logical pixels), for one scale, pixel ratio
// and viewport. Page origins are snapped to whole device pixels, so a page's backing image drawn 1:1 lands
// on whole pixels.

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "platform/gfx/Rect.h"

namespace ui {

enum class DisplayMode {
  singlePage,  // one page at a time, centred
  continuous,  // every page in one vertical column
};

struct LayoutInput {
  std::vector<gfx::Size> pageSizes;  // display sizes in points
  DisplayMode mode = DisplayMode::singlePage;
  int currentPage = 0;               // the page shown in single-page mode
  double scale = 1;                  // view units per point
  double pixelRatio = 1;             // device pixels per view unit
  QMarginsF margins;                 // space around every page, in view units
  QSizeF viewport;                   // the visible area, in view units
};

struct DocumentLayout {
  // Each page's rectangle in document coordinates; none for pages not laid out (single-page mode).
  std::vector<std::optional<QRectF>> pageRects;
  // At least the viewport in each direction; smaller content is centred.
  QSizeF size;

  static DocumentLayout compute(const LayoutInput& input);
};

// The scale at which the pages fit the viewport: the whole current page in single-page mode, the widest
// page's width in continuous mode. Zero when nothing can fit.
double fitScale(const LayoutInput& input);

// Snaps a length in view units to whole device pixels.
double snapToDevicePixels(double value, double pixelRatio);

}  // namespace ui
