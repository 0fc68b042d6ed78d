/*
 * Places pages in the scrolled document and finds the scale that makes them fit. compute scales
 * the page sizes, centres each page together with its margins and snaps its origin; fitScale works
 * the other way, from the viewport to a scale. Both read the same LayoutInput and keep no state.
 */
#include "platform/ui/DocumentLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

double snapToDevicePixels(double value, double pixelRatio) {
  // Written as a negation so that NaN is caught along with zero and negative ratios; the value
  // then comes back unsnapped.
  if (!(pixelRatio > 0)) return value;
  // At ratio 2, 10.3 becomes 20.6 device pixels, rounds to 21 and comes back as 10.5.
  return std::round(value * pixelRatio) / pixelRatio;
}

DocumentLayout DocumentLayout::compute(const LayoutInput& in) {
  DocumentLayout layout;
  const int count = int(in.pageSizes.size());
  layout.pageRects.assign(size_t(count), std::nullopt);
  const double ml = in.margins.left(), mr = in.margins.right(), mt = in.margins.top(), mb = in.margins.bottom();
  const double vw = std::max(0.0, in.viewport.width()), vh = std::max(0.0, in.viewport.height());
  auto scaled = [&](int i) {
    const gfx::Size s = in.pageSizes[size_t(i)];
    return QSizeF(s.width * in.scale, s.height * in.scale);
  };
  auto snap = [&](double v) { return snapToDevicePixels(v, in.pixelRatio); };

  if (count == 0) {
    layout.size = QSizeF(vw, vh);
    return layout;
  }
  if (in.mode == DisplayMode::singlePage) {
    const int i = std::clamp(in.currentPage, 0, count - 1);
    const QSizeF page = scaled(i);
    const double width = std::max(vw, page.width() + ml + mr);
    const double height = std::max(vh, page.height() + mt + mb);
    // Page and margins are centred as one block. With a width of 800, a page of 600 and margins of
    // 10 and 30, 160 is left over, so x = 80 + 10 = 90.
    const double x = snap((width - page.width() - ml - mr) / 2 + ml);
    const double y = snap((height - page.height() - mt - mb) / 2 + mt);
    layout.pageRects[size_t(i)] = QRectF(QPointF(x, y), page);
    layout.size = QSizeF(width, height);
    return layout;
  }
  double contentWidth = 0;
  for (int i = 0; i < count; ++i) contentWidth = std::max(contentWidth, scaled(i).width() + ml + mr);
  const double width = std::max(vw, contentWidth);
  double y = 0;
  for (int i = 0; i < count; ++i) {
    const QSizeF page = scaled(i);
    const double x = snap((width - page.width() - ml - mr) / 2 + ml);
    layout.pageRects[size_t(i)] = QRectF(QPointF(x, snap(y + mt)), page);
    // The running position stays unsnapped, so rounding does not add up from page to page.
    // Neighbouring pages are separated by the bottom margin plus the top margin.
    y += mt + page.height() + mb;
  }
  layout.size = QSizeF(width, std::max(vh, y));
  return layout;
}

double fitScale(const LayoutInput& in) {
  if (in.pageSizes.empty()) return 0;
  // Margins are in view units and do not grow with the scale, so they come off before dividing:
  // (820 - 10 - 10) / 400 points gives 2.
  const double availableWidth = in.viewport.width() - in.margins.left() - in.margins.right();
  const double availableHeight = in.viewport.height() - in.margins.top() - in.margins.bottom();
  if (availableWidth <= 0) return 0;
  if (in.mode == DisplayMode::singlePage) {
    const int i = std::clamp(in.currentPage, 0, int(in.pageSizes.size()) - 1);
    const gfx::Size s = in.pageSizes[size_t(i)];
    if (availableHeight <= 0 || !(s.width > 0) || !(s.height > 0)) return 0;
    return std::min(availableWidth / s.width, availableHeight / s.height);
  }
  double widest = 0;
  for (const gfx::Size& s : in.pageSizes) widest = std::max(widest, s.width);
  return widest > 0 ? availableWidth / widest : 0;
}

}  // namespace ui
