// The page view's drawing: backings per visible page, produced through the drawing hooks only when needed,
// copied to the screen on whole device pixels; invalidation; the default page drawing; selection highlights.

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/pdf/Page.h"
#include "platform/ui/BackingRenderer.h"
#include "platform/ui/PageView.h"

namespace ui {

namespace {

// A page larger than this many device pixels is drawn only around the part that shows.
constexpr qint64 kWholePagePixels = 16'000'000;
// How far such a partial backing reaches beyond the visible part, in device pixels.
constexpr int kPartialBackingMargin = 512;

const QColor kSelectionColor(0, 100, 230, 80);
const QColor kHighlightColor(255, 214, 0, 110);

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

// --- hooks

void PageView::drawPage(pdf::Page& page, gfx::Context& context) {
  const int index = slotIndex(page);
  const core::Uuid id = page.stableID();
  const auto recording = displayLists_.recording(page, revisionOf(id));
  context.save();
  // MuPDF does not clip page contents to the box shown.
  context.clipToRect(index >= 0 ? slots_[size_t(index)].geometry.box : pageBounds(page));
  context.drawDisplayList(recording->contents);
  if (displaysAnnotations(page)) {
    for (const auto& annotation : recording->annotations) {
      if (skipAnnotation_ && skipAnnotation_(page, *annotation.annotation)) continue;
      context.drawDisplayList(annotation.list);
    }
    for (const auto& overlay : recording->overlays) context.drawDisplayList(overlay.list);
  }
  context.restore();
}

void PageView::drawPagePost(pdf::Page&, gfx::Context&) {}

void PageView::drawHooks(pdf::Page& page, gfx::Context& context) {
  drawPage(page, context);
  drawPagePost(page, context);
}

// --- backings

PageBacking* PageView::ensureBacking(int index, const QRect& viewportDevice) {
  const PageSlot& slot = slots_[size_t(index)];
  const double pixelScale = layoutScale_ * pixelRatio_;
  const gfx::Size size = slot.geometry.displaySize();
  const QRect pageDevice(0, 0, int(std::ceil(size.width * pixelScale - 1e-6)),
                         int(std::ceil(size.height * pixelScale - 1e-6)));
  const QRect visibleDevice = viewportDevice.intersected(pageDevice);
  if (visibleDevice.isEmpty()) return nullptr;
  const bool whole = qint64(pageDevice.width()) * pageDevice.height() <= kWholePagePixels;
  const std::uint64_t revision = revisionOf(slot.id);
  std::shared_ptr<pdf::Page> page = slot.page;
  const PageGeometry geometry = slot.geometry;
  auto draw = [this, page](gfx::Context& context) { drawHooks(*page, context); };

  PageBacking* backing = backings_.find(slot.id);
  const bool current = backing && backing->pixelScale == pixelScale && backing->geometry == geometry &&
                       backing->revision == revision && backing->deviceRect.contains(visibleDevice) &&
                       (!whole || backing->deviceRect == pageDevice);
  if (!current) {
    const QRect region =
        whole ? pageDevice
              : visibleDevice
                    .adjusted(-kPartialBackingMargin, -kPartialBackingMargin, kPartialBackingMargin,
                              kPartialBackingMargin)
                    .intersected(pageDevice);
    PageBacking made;
    made.image = renderPageRegion(geometry, pixelScale, region, draw);
    if (made.image.isNull()) return nullptr;
    made.deviceRect = region;
    made.pixelScale = pixelScale;
    made.geometry = geometry;
    made.revision = revision;
    return &backings_.store(slot.id, std::move(made));
  }
  if (!backing->dirty.empty()) {
    const std::vector<gfx::Rect> dirty = std::move(backing->dirty);
    backing->dirty.clear();
    QPainter painter(&backing->image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const gfx::Rect& rect : dirty) {
      const QRect part = deviceRectOf(geometry, pixelScale, rect).intersected(backing->deviceRect);
      if (part.isEmpty()) continue;
      const QImage drawn = renderPageRegion(geometry, pixelScale, part, draw);
      if (!drawn.isNull()) painter.drawImage(part.topLeft() - backing->deviceRect.topLeft(), drawn);
    }
  }
  return backing;
}

void PageView::paintPage(QPainter& painter, int index, const QRect& exposed) {
  const auto placed = placement(index);
  if (!placed) return;
  const double r = pixelRatio_;
  // Page origins sit on whole device pixels (the layout and the scroll offset snap them).
  const QPoint origin(int(std::lround(placed->origin.x() * r)), int(std::lround(placed->origin.y() * r)));
  const QRect viewportDevice(QPoint(0, 0), (QSizeF(viewport()->size()) * r).toSize());
  const QRect visibleDevice = viewportDevice.translated(-origin);
  PageBacking* backing = ensureBacking(index, visibleDevice);
  if (!backing) return;
  QImage image = backing->image;
  image.setDevicePixelRatio(r);
  const QPoint at = origin + backing->deviceRect.topLeft();
  const QRectF target(QPointF(at.x() / r, at.y() / r), QSizeF(image.width() / r, image.height() / r));
  if (!target.intersects(QRectF(exposed))) return;
  painter.drawImage(target.topLeft(), image);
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
  for (int i : shown) paintPage(painter, i, event->rect());
  paintSelections(painter, shown);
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
  paint(selection_, kSelectionColor);
}

}  // namespace ui
