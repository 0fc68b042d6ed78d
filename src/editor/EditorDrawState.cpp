// What the drawing threads may read of the editor view: the draw-state snapshot, published on the main
// thread and copied under drawStateLock.

#include <algorithm>
#include <cmath>

#include "editor/AnnotationKinds.h"
#include "editor/EditorPDFView.h"
#include "platform/core/MainThread.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace editor {

namespace {

// How far the visible part of a page is grown before rasters are asked for it, in points.
constexpr double kVisibleMargin = 16;

bool widerAndTallerThanOnePoint(const gfx::Rect& rect) { return rect.width > 1 && rect.height > 1; }

// Two rectangles match when their centre x, centre y, width and height each differ by less than 2 points.
bool nearlySame(const gfx::Rect& a, const gfx::Rect& b) {
  // Standardized first, so a rectangle stored with a negative width or height is compared by the
  // area it covers.
  const gfx::Rect x = a.standardized(), y = b.standardized();
  return std::abs(x.midX() - y.midX()) < 2 && std::abs(x.midY() - y.midY()) < 2 && std::abs(x.width - y.width) < 2 &&
         std::abs(x.height - y.height) < 2;
}

// One matching op is enough. With no ops the answer is false, so nothing counts as painted.
bool paintedByOps(const gfx::Rect& bounds, const std::vector<forms::NameDrawOp>& ops) {
  return std::any_of(ops.begin(), ops.end(), [&](const forms::NameDrawOp& op) { return nearlySame(op.bounds, bounds); });
}

}  // namespace

// Clips in view coordinates, where the viewport is a plain rectangle, then maps the shown part
// back to the page. If page x from 100 to 300 shows on a page 612 wide, the result spans 84 to
// 316.
std::optional<gfx::Rect> EditorPDFView::visiblePageRect(const gfx::Rect& pageRect, const pdf::Page& page) const {
  const QRectF inView = pageToView(pageRect, page);
  const QRectF shown = inView.intersected(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
  // Written as negated comparisons so that a NaN size is turned away too, not just one of a point
  // or less.
  if (!(shown.width() > 1) || !(shown.height() > 1)) return std::nullopt;
  const gfx::Rect grown = viewToPage(shown, page).insetBy(-kVisibleMargin, -kVisibleMargin);
  // The margin can reach past the page's edge, so the grown rectangle is cut back to the page.
  const std::optional<gfx::Rect> clipped = grown.intersection(pageRect);
  if (!clipped || !widerAndTallerThanOnePoint(*clipped)) return std::nullopt;
  return clipped;
}

// Null when no editor is open, when the edited annotation is gone, or when it sits on no page.
std::shared_ptr<pdf::Page> EditorPDFView::editingPage() const {
  const std::shared_ptr<pdf::Annotation> editing = editingWidget.lock();
  return editing ? editing->page() : nullptr;
}

// Lists each page once, the visible ones first. The edited page is added by itself because it may
// be scrolled out of view and not be the current page.
std::vector<std::shared_ptr<pdf::Page>> EditorPDFView::drawStatePages() const {
  std::vector<std::shared_ptr<pdf::Page>> pages;
  const auto add = [&pages](const std::shared_ptr<pdf::Page>& page) {
    if (page && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  };
  for (const auto& page : visiblePages()) add(page);
  add(currentPage());
  add(editingPage());
  return pages;
}

// Applies the same match within 2 points that pageInfo uses for its replays. Without the
// drawOpsForPage hook, or for an annotation that is not a widget, nothing is covered.
bool EditorPDFView::coveredByNameOps(pdf::Page& page, const pdf::Annotation& annotation) {
  if (!drawOpsForPage || !isWidgetAnnotation(annotation)) return false;
  return paintedByOps(annotation.bounds(), drawOpsForPage(page));
}

EditorPDFView::PageInfo EditorPDFView::pageInfo(pdf::Page& page, const core::Uuid& id,
                                                const std::optional<core::Uuid>& editingID,
                                                const std::optional<gfx::Rect>& omitted) {
  PageInfo info;
  info.bounds = pageBounds(page);
  info.visible = visiblePageRect(info.bounds, page);
  if (drawOpsForPage) info.ops = drawOpsForPage(page);
  // True for a page turned by 90, 180 or 270 degrees and false for 0 or 360. drawStateMatches
  // repeats this test, so the two must change together.
  info.plainRotation = page.rotation() % 360 != 0;
  info.editing = editingID && *editingID == id;
  // The omitted rectangle belongs to the box being edited, so it goes to that box's page and to no
  // other.
  if (info.editing && omitted) info.omitBounds.push_back(*omitted);

  const raster::PageRasterizer::AnnotatedPagePlan plan =
      raster::PageRasterizer::planAnnotatedPage(page, info.ops, {}, info.omitBounds);
  // The plan lists what it includes. What the page holds beyond that is recorded here as left out,
  // and the overlays below are treated the same way.
  for (const auto& annotation : page.annotations().all())
    if (std::find(plan.annotations.begin(), plan.annotations.end(), annotation) == plan.annotations.end())
      info.annotationsLeftOut.insert(std::shared_ptr<const pdf::Annotation>(annotation));
  for (const auto& overlay : page.annotations().overlays())
    if (std::find(plan.overlays.begin(), plan.overlays.end(), overlay) == plan.overlays.end())
      info.overlaysLeftOut.insert(std::shared_ptr<const pdf::OverlayAnnotation>(overlay));
  info.top = plan.top;
  // A replay whose rectangle matches an op is dropped, since the op already paints that place. The
  // others stay live.
  for (const auto& replay : plan.top.replays)
    if (!paintedByOps(replay.second, info.ops)) info.liveReplays.push_back(replay);
  return info;
}

// Collects everything on the main thread before taking the lock, so readers wait only for the
// final move. A call from another thread is turned into a posted one.
void EditorPDFView::publishDrawState() {
  if (!core::isMainThread()) {
    schedulePublishDrawState();
    return;
  }
  const pdf::Box box = displayBox();
  std::optional<core::Uuid> editingID;
  if (const std::shared_ptr<pdf::Page> editing = editingPage()) editingID = editing->stableID();
  // Set for a text box but not for a text field, although editingID above is set for both.
  std::optional<gfx::Rect> omitted;
  if (const std::shared_ptr<pdf::Annotation> editing = editingWidget.lock(); editing && isFreeText(*editing))
    omitted = editing->bounds();

  // A fresh map of const entries is built for each publication. A reader holding an earlier
  // snapshot keeps its own pages while the new ones take their place.
  auto pages = std::make_shared<PageInfos>();
  for (const auto& page : drawStatePages()) {
    const core::Uuid id = page->stableID();
    (*pages)[id] = std::make_shared<const PageInfo>(pageInfo(*page, id, editingID, omitted));
  }
  RasterDrawSnapshot snapshot;
  snapshot.enabled = acrobatMatchedRendering;
  snapshot.suppressing = suppressingMatchedRaster_;
  snapshot.liveText = liveTextEnabled_;
  snapshot.displayBox = box;
  if (document()) snapshot.documentID = document()->stableID();
  snapshot.pages = std::move(pages);
  {
    std::lock_guard guard(drawStateLock_);
    drawState_ = std::move(snapshot);
  }
  ++publications_;
}

// Callable from any thread. Requests that arrive while one is already posted are folded into it,
// so a burst leads to one publication.
void EditorPDFView::schedulePublishDrawState() {
  {
    std::lock_guard guard(drawStateLock_);
    if (publishScheduled_) return;
    publishScheduled_ = true;
  }
  core::postToMain(this, [this] {
    {
      // Cleared before publishing, so that a change made while the snapshot is being built can
      // post another round. The lock is let go first because publishDrawState takes it again.
      std::lock_guard guard(drawStateLock_);
      publishScheduled_ = false;
    }
    publishDrawState();
    redisplayCurrentPage();
  });
}

// Refreshes the switches and the display box and leaves the page entries as last published. A
// change to bounds, rotation or editing needs publishDrawState instead.
void EditorPDFView::publishDrawFlags() {
  if (!core::isMainThread()) {
    schedulePublishDrawState();
    return;
  }
  std::lock_guard guard(drawStateLock_);
  drawState_.enabled = acrobatMatchedRendering;
  drawState_.suppressing = suppressingMatchedRaster_;
  drawState_.liveText = liveTextEnabled_;
  drawState_.displayBox = displayBox();
}

EditorPDFView::RasterDrawSnapshot EditorPDFView::drawSnapshot() const {
  std::lock_guard guard(drawStateLock_);
  return drawState_;
}

// Tells whether the published snapshot still agrees with the live view for this page. The
// comparisons are exact, and a page with no ID or no entry counts as a mismatch.
bool EditorPDFView::drawStateMatches(const pdf::Page& page, pdf::Box box, const gfx::Rect& bounds,
                                     const gfx::Rect& visible) {
  const RasterDrawSnapshot snapshot = drawSnapshot();
  if (snapshot.enabled != acrobatMatchedRendering || snapshot.suppressing != suppressingMatchedRaster_ ||
      snapshot.liveText != liveTextEnabled_ || snapshot.displayBox != box)
    return false;
  const std::optional<core::Uuid> id = page.existingStableID();
  if (!id) return false;
  const auto found = snapshot.pages->find(*id);
  if (found == snapshot.pages->end()) return false;
  const PageInfo& info = *found->second;
  const std::shared_ptr<pdf::Page> editing = editingPage();
  // A page published with no visible part holds an empty optional here, which cannot equal the
  // rectangle passed in.
  return info.bounds == bounds && info.visible == std::optional(visible) &&
         info.plainRotation == (page.rotation() % 360 != 0) && info.editing == (editing.get() == &page);
}

void EditorPDFView::redisplayCurrentPage() {
  viewport()->update();
  if (const std::shared_ptr<pdf::Page> current = currentPage()) invalidatePage(*current);
}

}  // namespace editor
