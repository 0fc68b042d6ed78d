// The page view's painting: each shown page's current backing copied to the screen on whole device pixels,
// or its stand-in while a worker draws it; invalidation; the default page drawing; selection highlights and
// the copy's progress line.

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "platform/ui/TextGathering.h"

namespace ui {

namespace {

const QColor kSelectionColor(0, 100, 230, 80);
const QColor kHighlightColor(255, 214, 0, 110);
const QColor kPaperFrameColor(190, 190, 190);

}  // namespace

// --- revisions and invalidation

std::uint64_t PageView::revisionOf(const core::Uuid& page) const {
  auto found = revisions_.find(page);
  return found == revisions_.end() ? 0 : found->second;
}

void PageView::bumpRevision(const core::Uuid& page) {
  revisions_[page] = ++revisionClock_;
}

void PageView::invalidatePage(const pdf::Page& page) {
  const int index = slotIndex(page);
  if (index < 0) return;
  const core::Uuid id = slots_[size_t(index)].id;
  bumpRevision(id);
  viewport()->update();
}

void PageView::invalidatePageRect(const pdf::Page& page, const gfx::Rect& rect) {
  const int index = slotIndex(page);
  if (index < 0) return;
  const core::Uuid id = slots_[size_t(index)].id;
  const std::uint64_t before = revisionOf(id);
  bumpRevision(id);
  // A backing that was up to date only needs that part drawn again.
  if (PageBacking* backing = backings_.find(id); backing && backing->revision == before) {
    backing->revision = revisionOf(id);
    backings_.markDirty(id, rect);
  }
  viewport()->update();
}

void PageView::invalidateAll() {
  for (const PageSlot& slot : slots_) bumpRevision(slot.id);
  displayLists_.clear();
  failures_.clear();
  viewport()->update();
}

void PageView::setAnnotationSkipPredicate(AnnotationSkipPredicate predicate) {
  skipAnnotation_ = std::move(predicate);
  invalidateAll();
}

bool PageView::displaysAnnotations(const pdf::Page& page) const {
  auto found = annotationDisplay_.find(page.stableID());
  return found == annotationDisplay_.end() || found->second;
}

void PageView::setDisplaysAnnotations(const pdf::Page& page, bool on) {
  if (displaysAnnotations(page) == on) return;
  annotationDisplay_[page.stableID()] = on;
  invalidatePage(page);
}

// --- hooks (on a drawing worker)

void PageView::drawPage(pdf::Page&, gfx::Context& context, const PageDrawing& drawing) { drawing.drawDefault(context); }

void PageView::drawPagePost(pdf::Page&, gfx::Context&, const PageDrawing&) {}

// --- painting

void PageView::paintPage(QPainter& painter, int index, const QRect& exposed) {
  const auto placed = placement(index);
  if (!placed) return;
  const double r = pixelRatio_;
  // Page origins sit on whole device pixels (the layout and the scroll offset snap them).
  const QPoint origin(int(std::lround(placed->origin.x() * r)), int(std::lround(placed->origin.y() * r)));
  const QRect viewportDevice(QPoint(0, 0), (QSizeF(viewport()->size()) * r).toSize());
  const QRect visibleDevice = viewportDevice.translated(-origin);
  PageBacking* backing = currentBacking(index, visibleDevice);
  if (!backing) {
    paintStandIn(painter, index, *placed, backings_.find(slots_[size_t(index)].id));
    return;
  }
  QImage image = backing->image;
  image.setDevicePixelRatio(r);
  const QPoint at = origin + backing->deviceRect.topLeft();
  const QRectF target(QPointF(at.x() / r, at.y() / r), QSizeF(image.width() / r, image.height() / r));
  if (!target.intersects(QRectF(exposed))) return;
  painter.drawImage(target.topLeft(), image);
}

void PageView::paintStandIn(QPainter& painter, int index, const PagePlacement& placed, const PageBacking* older) {
  const QRectF page = placed.viewRect();
  painter.fillRect(page, Qt::white);
  if (older && older->geometry == placed.geometry && older->pixelScale > 0) {
    // The older image covers its part of the page at its own scale: stretched to where that part is now.
    const double toView = placed.scale / older->pixelScale;
    const QRectF part(page.left() + older->deviceRect.x() * toView, page.top() + older->deviceRect.y() * toView,
                      older->deviceRect.width() * toView, older->deviceRect.height() * toView);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(part, older->image);
    painter.restore();
    return;
  }
  if (failures_.count(slots_[size_t(index)].id)) return;  // a page that cannot be drawn shows its paper
  painter.save();
  painter.setPen(QPen(kPaperFrameColor, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(page.adjusted(0, 0, -1 / pixelRatio_, -1 / pixelRatio_));
  painter.restore();
}

void PageView::paintEvent(QPaintEvent* event) {
  updatePixelRatio();
  QPainter painter(viewport());
  const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
  std::vector<int> shown;
  QRegion background(event->rect());
  for (int i = 0; i < int(slots_.size()); ++i) {
    if (size_t(i) >= layout_.pageRects.size() || !layout_.pageRects[size_t(i)]) continue;
    const QRectF rect = placement(i)->viewRect();
    const QRectF visible = rect.intersected(area);
    if (visible.width() <= 0 || visible.height() <= 0) continue;
    shown.push_back(i);
    // Pages are opaque: the background goes only where no page covers whole view units.
    background -= QRect(QPoint(int(std::ceil(rect.left())), int(std::ceil(rect.top()))),
                        QPoint(int(std::floor(rect.right())) - 1, int(std::floor(rect.bottom())) - 1));
  }
  for (const QRect& part : background) painter.fillRect(part, background_);
  // Work on pages scrolled away stops before the shown ones ask for theirs.
  cancelDrawingExcept(shown);
  for (int i : shown) paintPage(painter, i, event->rect());
  paintSelections(painter, shown);
  paintCopyProgress(painter);
  trimBackings();
}

void PageView::trimBackings() {
  std::unordered_set<core::Uuid> keep;
  for (const auto& page : visiblePages()) keep.insert(page->stableID());
  backings_.trim(keep);
}

// --- selection highlights

void PageView::paintSelections(QPainter& painter, const std::vector<int>& shown) {
  // Marks go only on the pages painted now. placement() also places the pages single-page display hides, each
  // as if it were the page shown, so their marks would land on another page's text.
  auto isShown = [&](const pdf::Page& page) {
    return std::find(shown.begin(), shown.end(), slotIndex(page)) != shown.end();
  };
  // One rectangle per line of each run: the union of its characters' boxes, kept on its page.
  auto paint = [&](const pdf::TextSelection& selection, const QColor& color) {
    std::vector<pdf::TextSelection::Run> runs;
    for (const auto& run : selection.runs())
      if (isShown(*run.page)) runs.push_back(run);
    if (runs.empty()) return;
    painter.setBrush(color);
    for (const pdf::TextSelection& line : pdf::TextSelection(std::move(runs)).selectionsByLine()) {
      for (const auto& page : line.pages()) {
        const auto placed = placement(slotIndex(*page));
        if (!placed) continue;
        painter.drawRect(placed->toView(line.boundsForPage(*page)).intersected(placed->viewRect()));
      }
    }
  };
  painter.setPen(Qt::NoPen);
  for (const pdf::TextSelection& selection : highlights_) paint(selection, kHighlightColor);
  if (allSelected_ && !allMaterialised_)
    paint(shownPagesSelected(shown), kSelectionColor);
  else
    paint(selection_, kSelectionColor);
}

void PageView::paintCopyProgress(QPainter& painter) {
  if (!gathering_ || copyStarted_.elapsed() < 500) return;
  const QString line = QString("Copying text: %1 of %2 pages. Press Escape to cancel.")
                           .arg(gathering_->pagesRead())
                           .arg(gathering_->pageCount());
  const QFontMetrics metrics(font());
  const int height = metrics.height() + 12;
  const QRect bar(0, viewport()->height() - height, viewport()->width(), height);
  painter.fillRect(bar, QColor(40, 40, 40, 220));
  painter.setPen(Qt::white);
  painter.drawText(bar.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, line);
}

}  // namespace ui
