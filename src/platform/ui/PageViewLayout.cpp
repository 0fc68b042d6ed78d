// The page view's layout, scrolling, page navigation and conversions between view and page space.

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"

namespace ui {

namespace {

// Scroll ranges smaller than this are rounding noise, not content to scroll to.
constexpr double kScrollSlack = 1e-6;

// Zero inside the rectangle, since both side differences are then negative or zero. For a
// rectangle from (0, 0) to (100, 50) and the point (103, 54), dx is 3, dy is 4 and the distance 5.
double distanceToRect(QPointF p, const QRectF& r) {
  const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
  const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
  return std::hypot(dx, dy);
}

}  // namespace

// --- layout

LayoutInput PageView::layoutInput(QSizeF viewport) const {
  LayoutInput input;
  input.pageSizes.reserve(slots_.size());
  // One size per slot, in slot order: the rest of the code uses the same index for slots_ and for
  // layout_.pageRects.
  for (const PageSlot& slot : slots_) input.pageSizes.push_back(slot.geometry.displaySize());
  input.mode = mode_;
  // A negative current_ is passed on as page 0.
  input.currentPage = std::max(0, current_);
  input.scale = scale_;
  input.pixelRatio = pixelRatio_;
  input.margins = margins_;
  input.viewport = viewport;
  return input;
}

// Lays the pages out again and, given an anchor in view coordinates, keeps the same page point
// under it. The order matters: the anchor is converted with the old layout, then scale, layout and
// scroll ranges are renewed, and the scroll position is corrected last.
void PageView::relayout(std::optional<QPointF> anchor) {
  ChangeScope scope(this);
  // The page point under the anchor, taken from the layout before this one.
  std::shared_ptr<pdf::Page> anchorPage;
  gfx::Point anchorPoint;
  if (anchor && !slots_.empty() && !layout_.pageRects.empty()) {
    anchorPage = pageAt(*anchor, true);
    if (anchorPage) anchorPoint = viewToPage(*anchor, *anchorPage);
  }
  // layoutInput reads scale_, so an automatic scale has to be settled before the layout is
  // computed.
  if (autoScales_) applyAutoScale();
  layout_ = DocumentLayout::compute(layoutInput(viewport()->size()));
  // placement() converts with this scale, not scale_, so conversions keep matching the rectangles
  // in layout_ if scale_ changes before the next relayout.
  layoutScale_ = scale_;
  // The new ranges must be in place before the scrollTo below, because a scroll bar clamps its
  // value to its range.
  updateScrollBars();
  if (anchorPage && slotIndex(*anchorPage) >= 0) {
    // If the point was at (200, 100) and now lies at (260, 130), moved is (60, 30), and scrolling
    // that much further brings it back. pageToView reads the current bar values, so any clamping
    // by the new ranges is already counted.
    const QPointF moved = pageToView(anchorPoint, *anchorPage) - *anchor;
    scrollTo(scrollOffset() + moved);
  }
  didLayout();
  viewport()->update();
}

// Called by relayout once the scroll position is corrected; does nothing here.
void PageView::didLayout() {}

void PageView::updateScrollBars() {
  // While this is above zero, followCurrentPageAfterScroll leaves current_ alone, so a value
  // clamped by a new range does not change the current page. A counter lets such sections nest.
  ++adjustingScroll_;
  const QSize area = viewport()->size();
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setPageStep(std::max(1, area.width()));
  // Rounded up so the last fraction of a unit can be reached: 1000.4 of content in an 800 wide
  // view gives a range of 201. Content that fits gives 0.
  horizontal->setRange(0, std::max(0, int(std::ceil(layout_.size.width() - area.width() - kScrollSlack))));
  QScrollBar* vertical = verticalScrollBar();
  vertical->setPageStep(std::max(1, area.height()));
  vertical->setRange(0, std::max(0, int(std::ceil(layout_.size.height() - area.height() - kScrollSlack))));
  // The scroll area shows or hides its bars on a later turn of the event loop; lay them out now, so the
  // viewport has its final size (and this view its final layout) when the caller goes on.
  QEvent request(QEvent::LayoutRequest);
  QAbstractScrollArea::event(&request);
  --adjustingScroll_;
}

// Scrolls without choosing a new current page; goToPage relies on this. Values outside the range
// are clamped by the bars.
void PageView::scrollTo(QPointF documentPoint) {
  ++adjustingScroll_;
  horizontalScrollBar()->setValue(int(std::lround(documentPoint.x())));
  verticalScrollBar()->setValue(int(std::lround(documentPoint.y())));
  --adjustingScroll_;
}

QPointF PageView::scrollOffset() const {
  return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF PageView::viewportCentre() const {
  const QSize area = viewport()->size();
  return QPointF(area.width() / 2.0, area.height() / 2.0);
}

// In document coordinates, like layout_.pageRects, whereas placement() gives view coordinates with
// the scroll offset taken off.
QRectF PageView::visibleRect() const { return QRectF(scrollOffset(), QSizeF(viewport()->size())); }

// Qt calls this when a bar's value changes. The deltas are not needed, since the viewport is
// repainted from the current bar values.
void PageView::scrollContentsBy(int, int) {
  ChangeScope scope(this);
  restartIdleTimer();
  followCurrentPageAfterScroll();
  viewport()->update();
}

void PageView::followCurrentPageAfterScroll() {
  // In single-page mode current_ decides what is laid out, so scrolling must not change it.
  if (adjustingScroll_ > 0 || mode_ != DisplayMode::continuous || slots_.empty()) return;
  // The page that fills most of the view becomes current; the first of equals wins.
  const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
  int best = -1;
  double bestHeight = 0;
  for (int i = 0; i < int(slots_.size()); ++i) {
    const auto placed = placement(i);
    if (!placed) continue;
    const QRectF shown = placed->viewRect().intersected(area);
    // Heights alone are compared: with 300 units of one page and 500 of the next in view, the next
    // becomes current. With no page in view, current_ stays.
    if (shown.height() > bestHeight) {
      best = i;
      bestHeight = shown.height();
    }
  }
  if (best >= 0) current_ = best;
}

// --- pages

std::shared_ptr<pdf::Page> PageView::page(int index) const {
  if (index < 0 || index >= int(slots_.size())) return nullptr;
  return slots_[size_t(index)].page;
}

int PageView::indexOf(const pdf::Page& page) const { return slotIndex(page); }

// Looks the page up by its address, so a different object gives -1. Callers take -1 to mean that
// the view has no such page.
int PageView::slotIndex(const pdf::Page& page) const {
  auto found = slotOfPage_.find(&page);
  return found == slotOfPage_.end() ? -1 : found->second;
}

std::shared_ptr<pdf::Page> PageView::currentPage() const { return page(current_); }

void PageView::goToPage(int index) {
  // Bad indexes are ignored quietly; the scrolling methods and the overload taking a page count on
  // it.
  if (index < 0 || index >= int(slots_.size())) return;
  ChangeScope scope(this);
  if (mode_ == DisplayMode::singlePage) {
    if (index != current_) {
      current_ = index;
      // The layout depends on current_ in this mode, so a change of page needs a new one before
      // the scroll to the top.
      relayout();
    }
    scrollTo(QPointF(scrollOffset().x(), 0));
  } else {
    // Set directly, as scrollTo does not update it. A short last page that cannot reach the top of
    // the view thus still becomes current.
    current_ = index;
    const auto& rect = layout_.pageRects[size_t(index)];
    // Leaves the top margin in sight: a page at 520 with a margin of 20 scrolls to 500.
    if (rect) scrollTo(QPointF(scrollOffset().x(), rect->top() - margins_.top()));
  }
  viewport()->update();
}

void PageView::goToPage(const pdf::Page& page) { goToPage(slotIndex(page)); }

std::vector<std::shared_ptr<pdf::Page>> PageView::visiblePages() const {
  std::vector<std::shared_ptr<pdf::Page>> pages;
  const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
  for (int i = 0; i < int(slots_.size()); ++i) {
    // Has to come before placement(), which would place a hidden page as if it were on screen.
    if (size_t(i) >= layout_.pageRects.size() || !layout_.pageRects[size_t(i)]) continue;
    const auto placed = placement(i);
    const QRectF shown = placed->viewRect().intersected(area);
    if (shown.width() > 0 && shown.height() > 0) pages.push_back(slots_[size_t(i)].page);
  }
  return pages;
}

// --- geometry

std::optional<PagePlacement> PageView::placement(int index) const {
  if (index < 0 || index >= int(slots_.size())) return std::nullopt;
  std::optional<QRectF> rect;
  if (size_t(index) < layout_.pageRects.size()) rect = layout_.pageRects[size_t(index)];
  if (!rect) {
    // A page that single-page mode does not show converts as if it were the one shown.
    LayoutInput input = layoutInput(viewport()->size());
    input.scale = layoutScale_;
    input.currentPage = index;
    // This computes a whole layout for one page, a cost that loops such as pageAt avoid by
    // skipping pages without a rectangle.
    rect = DocumentLayout::compute(input).pageRects[size_t(index)];
    if (!rect) return std::nullopt;
  }
  // The scroll offset moves pages by whole device pixels too.
  const QPointF scroll = scrollOffset();
  const double r = pixelRatio_;
  // At a pixel ratio of 1.5, a scroll of 7 is 10.5 device pixels, rounded to 11, so the page moves
  // by about 7.33 view units. paintPage relies on origins landing on whole device pixels.
  const QPointF origin(rect->x() - std::round(scroll.x() * r) / r, rect->y() - std::round(scroll.y() * r) / r);
  return PagePlacement{slots_[size_t(index)].geometry, origin, layoutScale_};
}

QPointF PageView::pageToView(gfx::Point point, const pdf::Page& page) const {
  const auto placed = placement(slotIndex(page));
  // A page without a slot has no placement, so its coordinates come back unchanged.
  return placed ? placed->toView(point) : QPointF(point.x, point.y);
}

QRectF PageView::pageToView(const gfx::Rect& rect, const pdf::Page& page) const {
  const auto placed = placement(slotIndex(page));
  return placed ? placed->toView(rect) : QRectF(rect.minX(), rect.minY(), std::abs(rect.width), std::abs(rect.height));
}

gfx::Point PageView::viewToPage(QPointF point, const pdf::Page& page) const {
  const auto placed = placement(slotIndex(page));
  return placed ? placed->toUser(point) : gfx::Point{point.x(), point.y()};
}

gfx::Rect PageView::viewToPage(const QRectF& rect, const pdf::Page& page) const {
  const auto placed = placement(slotIndex(page));
  if (placed) return placed->toUser(rect);
  const QRectF n = rect.normalized();
  return {n.x(), n.y(), n.width(), n.height()};
}

std::shared_ptr<pdf::Page> PageView::pageAt(QPointF point, bool nearest) const {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < int(slots_.size()); ++i) {
    if (size_t(i) >= layout_.pageRects.size() || !layout_.pageRects[size_t(i)]) continue;
    const QRectF rect = placement(i)->viewRect();
    // Half-open like every rectangle here: the right and bottom edges belong to what follows.
    if (point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom())
      return slots_[size_t(i)].page;
    const double distance = distanceToRect(point, rect);
    // The strict comparison gives a point equally far from two pages to the earlier one.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  // Without nearest, a point off the pages gives null; with it, null means that no page is laid
  // out.
  return nearest && best >= 0 ? slots_[size_t(best)].page : nullptr;
}

gfx::Rect PageView::pageBounds(const pdf::Page& page) const {
  const int index = slotIndex(page);
  if (index >= 0) return slots_[size_t(index)].geometry.box;
  // A page outside the view has no stored geometry, so it is worked out from the page and the
  // display box in use.
  return pageGeometry(page, displayBox_).box;
}

}  // namespace ui
