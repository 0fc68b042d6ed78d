// Moving and resizing the selected text box: a press, move, release machine fed by the widget holding the
// mouse grab (the viewport for the select tool's press on a box, else the chrome). Each step sets the box's
// bounds live without undo; the end registers one "Move Text" or "Resize Text" step when the box really
// changed. A grab lost on the way (the release going to another widget, a hide, the window deactivated)
// ends the drag as a release would, so the box never keeps new bounds without an undo step or a report.

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/AlignmentGuideOverlay.h"
#include "editor/AnnotationKinds.h"
#include "editor/EditorPDFView.h"
#include "editor/FreeTextBaselineStyle.h"
#include "editor/FreeTextSelectionChrome.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/ui/UndoManager.h"

namespace editor {
namespace {

// Points of travel from the press before a press on a box becomes a move; less only selects it.
constexpr double kMoveThreshold = 4;
constexpr double kMinimumSide = 8;
// Tolerance in page points below which two rectangles count as the same, so rounding in the view
// mapping does not pass for a change.
constexpr double kSameRect = 0.05;

// Translated at each call, not held in a constant, so the name follows the translator installed at
// that time.
QString moveTextName() { return QCoreApplication::translate("editor", "Move Text"); }
QString resizeTextName() { return QCoreApplication::translate("editor", "Resize Text"); }

}  // namespace

// Watches the application while a drag runs for the signs that the grab is gone.
class EditorPDFView::FreeTextGrabWatch final : public QObject {
 public:
  // A filter on the application object sees the events of the other widgets too, which is how a
  // release delivered elsewhere is noticed.
  explicit FreeTextGrabWatch(EditorPDFView& view) : QObject(&view), view_(view) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  // Only watches: it returns false on every path, so the event still reaches its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType() || !view_.freeTextDrag_) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // When this is null, a left release, a hide or a window deactivation on any widget ends the
    // drag.
    QWidget* grabber = view_.freeTextDrag_->grabber;
    bool lost = false;
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
        lost = widget != grabber && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        break;
      case QEvent::Hide: lost = !grabber || widget == grabber || widget->isAncestorOf(grabber); break;
      case QEvent::WindowDeactivate: lost = !grabber || widget == grabber->window(); break;
      default: break;
    }
    // This call schedules the watch's own deletion. It stays valid until control returns to the
    // event loop.
    if (lost) view_.endFreeTextDrag();
    return false;
  }

 private:
  EditorPDFView& view_;
};

// Compares the minimum corner and the size. A shift of 0.04 is still the same rectangle, one of
// 0.06 is not.
bool EditorPDFView::rectsNearlyEqual(const gfx::Rect& a, const gfx::Rect& b) {
  return std::abs(a.minX() - b.minX()) < kSameRect && std::abs(a.minY() - b.minY()) < kSameRect &&
         std::abs(a.standardized().width - b.standardized().width) < kSameRect &&
         std::abs(a.standardized().height - b.standardized().height) < kSameRect;
}

FreeTextEditorMetrics::MovingSides EditorPDFView::sidesMovedBy(FreeTextEdge edge) {
  using E = FreeTextEdge;
  // The order is minX, maxX, minY, maxY. A corner moves two sides: maxXminY gives false, true,
  // true, false.
  return {edge == E::minX || edge == E::minXminY || edge == E::minXmaxY,
          edge == E::maxX || edge == E::maxXminY || edge == E::maxXmaxY,
          edge == E::minY || edge == E::minXminY || edge == E::maxXminY,
          edge == E::maxY || edge == E::minXmaxY || edge == E::maxXmaxY};
}

// Goes through the global position because the event's own position is relative to the grabbing
// widget, and the chrome moves along with the box.
gfx::Point EditorPDFView::pagePointOf(const QMouseEvent& event, const pdf::Page& page) const {
  return viewToPage(viewport()->mapFromGlobal(event.globalPosition()), page);
}

// --- the machine

void EditorPDFView::startFreeTextDrag(FreeTextDrag::Phase phase, QMouseEvent* press, QWidget* grabber) {
  endFreeTextDrag();  // one whose release never came
  freeTextDrag_ = FreeTextDrag{phase, press->globalPosition(), grabber};
  // endFreeTextDrag above has cleared the pointer, so each drag installs its own watch.
  if (!freeTextGrabWatch_) freeTextGrabWatch_ = new FreeTextGrabWatch(*this);
}

// Starts as pending: no start bounds are recorded and no cursor is set until the pointer has
// travelled far enough.
void EditorPDFView::trackFreeTextMove(QMouseEvent* press, QWidget* grabber) {
  startFreeTextDrag(FreeTextDrag::Phase::pending, press, grabber);
}

void EditorPDFView::trackFreeTextResizeFrom(FreeTextEdge edge, QMouseEvent* press, QWidget* grabber) {
  // Must come before beginFreeTextResize: it ends any older drag, which would wipe the edge and
  // start values recorded there.
  startFreeTextDrag(FreeTextDrag::Phase::resizing, press, grabber);
  beginFreeTextResize(edge, press);
}

// Returns true when the drag used the event, and false when there is no drag or it has just been
// ended by a missed release.
bool EditorPDFView::freeTextDragMouseEvent(QMouseEvent* event) {
  if (!freeTextDrag_) return false;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  // Another button's release is swallowed and the drag goes on.
  if (release && event->button() != Qt::LeftButton) return true;
  if (!release && !(event->buttons() & Qt::LeftButton)) {
    endFreeTextDrag();  // the release went elsewhere
    return false;
  }
  // Refers into the optional that endFreeTextDrag empties, so it must not be read after that call.
  FreeTextDrag& drag = *freeTextDrag_;
  switch (drag.phase) {
    case FreeTextDrag::Phase::pending:
      if (release) {
        endFreeTextDrag();  // a click only selects
        return true;
      }
      // Measured between global positions, so the zoom has no effect. A travel of (3, 2) is about
      // 3.6 and stays pending, while (4, 0) starts the move.
      if (QLineF(event->globalPosition(), drag.pressGlobal).length() < kMoveThreshold) return true;
      drag.phase = FreeTextDrag::Phase::moving;
      // The start point comes from this event, not from the press. The step that follows therefore
      // has a zero offset, and the box does not jump by the threshold.
      beginFreeTextMove(event);
      [[fallthrough]];
    // A release adds no step here: the box stays where the last move event put it.
    case FreeTextDrag::Phase::moving:
      if (release)
        endFreeTextDrag();
      else
        stepFreeTextMove(event);
      return true;
    case FreeTextDrag::Phase::resizing:
      // Unlike a move, a resize also takes the release position as its last step, before the drag
      // ends.
      trackFreeTextResize(event);
      if (release) endFreeTextDrag();
      return true;
  }
  return true;
}

void EditorPDFView::endFreeTextDrag() {
  if (freeTextGrabWatch_) freeTextGrabWatch_->deleteLater();  // it may be the caller
  freeTextGrabWatch_ = nullptr;
  // Emptied before the finish methods run, so a nested call, such as one caused by a callback
  // hiding a widget, finds no drag and returns.
  const std::optional<FreeTextDrag> drag = std::exchange(freeTextDrag_, std::nullopt);
  if (!drag) return;
  if (drag->phase == FreeTextDrag::Phase::moving) finishFreeTextMove();
  if (drag->phase == FreeTextDrag::Phase::resizing) finishFreeTextResize();
}

// Used by tearDownInlineEditor. Drops the state of both gestures without running a finish method,
// and with the start values gone a late step returns early.
void EditorPDFView::abandonFreeTextDrag() {
  if (freeTextGrabWatch_) freeTextGrabWatch_->deleteLater();
  freeTextGrabWatch_ = nullptr;
  freeTextDrag_.reset();
  endFreeTextSnapping();
  moveStartBounds.reset();
  moveStartPoint.reset();
  resizeEdge.reset();
  resizeStartBounds.reset();
  resizeStartPoint.reset();
}

void EditorPDFView::prepareFreeTextSnapping(const std::shared_ptr<pdf::Annotation>& box,
                                            const std::shared_ptr<pdf::Page>& page) {
  // An open editor's style is reused, otherwise one is made from the annotation. It is set once
  // per gesture, not at each step.
  dragSnapStyle = freeTextBaselineStyle(freeTextEditStyle_ ? *freeTextEditStyle_ : makeFreeTextEditStyle(*box));
  alignmentSnapTargets(box, page);
}

void EditorPDFView::endFreeTextSnapping() {
  // Qt keeps override cursors on a stack, so the flag makes sure one restore answers one set, even
  // when this runs twice or after a resize.
  if (moveCursorPushed) {
    QGuiApplication::restoreOverrideCursor();
    moveCursorPushed = false;
  }
  hideAlignmentGuides();
  alignmentTargets.clear();
  dragSnapStyle.reset();
}

// --- moving

void EditorPDFView::beginFreeTextMove(QMouseEvent* event) {
  const std::shared_ptr<pdf::Annotation> box = activeFreeText();
  const std::shared_ptr<pdf::Page> page = box ? box->page() : nullptr;
  // Without a box or page the start values stay unset and stepFreeTextMove does nothing. The
  // cursor set below is still taken back when the drag ends.
  if (box && page) {
    moveStartBounds = box->bounds();
    moveStartPoint = pagePointOf(*event, *page);
    prepareFreeTextSnapping(box, page);
  }
  if (!moveCursorPushed) {
    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    moveCursorPushed = true;
  }
}

void EditorPDFView::stepFreeTextMove(QMouseEvent* event) {
  const std::shared_ptr<pdf::Annotation> box = activeFreeText();
  const std::shared_ptr<pdf::Page> page = box ? box->page() : nullptr;
  if (!box || !page || !moveStartBounds || !moveStartPoint) return;
  const gfx::Point at = pagePointOf(*event, *page);
  // The offset is taken from the start of the drag, not from the last step, so snapping never adds
  // up. From minX 100 with the pointer going from 50 to 65, minX 115 is proposed whatever the
  // previous step snapped to.
  const gfx::Rect proposed = moveStartBounds->offsetBy(at.x - moveStartPoint->x, at.y - moveStartPoint->y);
  const FreeTextEditorMetrics::SnapResult snapped =
      snapDraggedFrame(proposed, *page, event->modifiers(), std::nullopt);
  // The box moves with the pointer the way the page does when scrolled: no matched rasters are asked for a
  // picture the next step makes stale.
  noteInteraction();
  // A step that leaves the box in place, as when it is held by a snap, skips the publishing and
  // redrawing. The guides are still refreshed.
  if (!rectsNearlyEqual(snapped.rect, box->bounds())) applyFreeTextBounds(box, snapped.rect);
  showAlignmentGuides(snapped.guides, page);
}

void EditorPDFView::finishFreeTextMove() {
  endFreeTextSnapping();
  const std::optional<gfx::Rect> start = std::exchange(moveStartBounds, std::nullopt);
  moveStartPoint.reset();
  finishFreeTextBoundsChange(moveTextName(), start);
}

// --- resizing

void EditorPDFView::beginFreeTextResize(FreeTextEdge edge, QMouseEvent* event) {
  const std::shared_ptr<pdf::Annotation> box = activeFreeText();
  const std::shared_ptr<pdf::Page> page = box ? box->page() : nullptr;
  // Leaves the edge and start values unset, which makes trackFreeTextResize return without
  // touching anything.
  if (!box || !page) return;
  resizeEdge = edge;
  resizeStartBounds = box->bounds();
  resizeStartPoint = pagePointOf(*event, *page);
  prepareFreeTextSnapping(box, page);
}

void EditorPDFView::trackFreeTextResize(QMouseEvent* event) {
  const std::shared_ptr<pdf::Annotation> box = activeFreeText();
  const std::shared_ptr<pdf::Page> page = box ? box->page() : nullptr;
  if (!box || !page || !resizeEdge || !resizeStartBounds || !resizeStartPoint) return;
  const gfx::Point at = pagePointOf(*event, *page);
  const double dx = at.x - resizeStartPoint->x, dy = at.y - resizeStartPoint->y;
  // Standardized so that minX is the left side and minY the bottom one, as the moving sides below
  // assume.
  const gfx::Rect start = resizeStartBounds->standardized();
  double minX = start.minX(), minY = start.minY(), maxX = start.maxX(), maxY = start.maxY();
  const FreeTextEditorMetrics::MovingSides sides = sidesMovedBy(*resizeEdge);
  if (sides.left) minX += dx;
  if (sides.right) maxX += dx;
  if (sides.bottom) minY += dy;
  if (sides.top) maxY += dy;
  // Never smaller than 8 x 8: the side held still stays where it is.
  if (maxX - minX < kMinimumSide) {
    // For a box from 100 to 150 whose left side is dragged by 47, minX becomes 147, which is too
    // close, and is set back to 142.
    if (sides.left)
      minX = maxX - kMinimumSide;
    else
      maxX = minX + kMinimumSide;
  }
  // The second branch also covers a drag that moves neither bottom nor top: a box from 200 to 205
  // grows to 208.
  if (sides.bottom && maxY - minY < kMinimumSide)
    minY = maxY - kMinimumSide;
  else
    maxY = std::max(maxY, minY + kMinimumSide);
  const FreeTextEditorMetrics::SnapResult snapped =
      snapDraggedFrame(gfx::Rect::fromEdges(minX, minY, maxX, maxY), *page, event->modifiers(), *resizeEdge);
  noteInteraction();
  // Passes false for the undo, because finishFreeTextResize registers one step for the whole
  // gesture.
  setAnnotationBounds(box, false, resizeTextName(), snapped.rect);
  showAlignmentGuides(snapped.guides, page);
}

void EditorPDFView::finishFreeTextResize() {
  endFreeTextSnapping();  // no cursor was pushed for it
  const std::optional<gfx::Rect> start = std::exchange(resizeStartBounds, std::nullopt);
  resizeEdge.reset();
  resizeStartPoint.reset();
  finishFreeTextBoundsChange(resizeTextName(), start);
}

// --- the bounds and their undo

void EditorPDFView::finishFreeTextBoundsChange(const QString& actionName, const std::optional<gfx::Rect>& start) {
  const std::shared_ptr<pdf::Annotation> box = activeFreeText();
  // A box brought back to within the tolerance of its start leaves no undo step and no onEdit
  // call.
  if (!box || !isFreeText(*box) || !start || rectsNearlyEqual(box->bounds(), *start)) return;
  if (undoManager_) {
    // The closure shares ownership of the box and holds a copy of the start bounds, so it does not
    // depend on the selection at the time of the undo.
    undoManager_->registerUndo(this, [this, box, actionName, rect = *start] {
      restoreFreeTextBounds(box, actionName, rect);
    });
    undoManager_->setActionName(actionName);
  }
  redisplayCurrentPage();
  if (const std::shared_ptr<pdf::Page> page = box->page(); page && onEdit) onEdit(page);
}

void EditorPDFView::applyFreeTextBounds(const std::shared_ptr<pdf::Annotation>& box, const gfx::Rect& rect) {
  box->setBounds(rect);
  const std::shared_ptr<pdf::Page> page = box->page();
  // Published after the bounds are set and before the page is invalidated, so drawing started by
  // the invalidation can read the new bounds.
  publishDrawState();
  if (page) invalidatePage(*page);
  if (editingWidget.lock() == box) positionInlineEditor();
  if (activeFreeText() == box) positionFreeTextChrome();
  redisplayCurrentPage();
  if (page && onPageVisualChange) onPageVisualChange(page);
}

void EditorPDFView::setAnnotationBounds(const std::shared_ptr<pdf::Annotation>& annotation, bool registerUndo,
                                        const QString& actionName, const gfx::Rect& rect) {
  if (!annotation || rectsNearlyEqual(annotation->bounds(), rect)) return;
  // Read before applyFreeTextBounds overwrites it, since the undo closure below needs the earlier
  // value.
  const gfx::Rect old = annotation->bounds();
  applyFreeTextBounds(annotation, rect);
  // Live resize steps stop here, so they neither fill the undo stack nor call onEdit.
  if (!registerUndo) return;
  if (undoManager_) {
    undoManager_->registerUndo(this, [this, annotation, actionName, old] {
      restoreFreeTextBounds(annotation, actionName, old);
    });
    undoManager_->setActionName(actionName);
  }
  if (const std::shared_ptr<pdf::Page> page = annotation->page(); page && onEdit) onEdit(page);
}

void EditorPDFView::restoreFreeTextBounds(const std::shared_ptr<pdf::Annotation>& annotation,
                                         const QString& actionName, const gfx::Rect& rect) {
  if (!annotation || !isFreeText(*annotation)) return;
  gfx::Rect r = rect.standardized();
  r.width = std::max(r.width, kMinimumSide);
  r.height = std::max(r.height, kMinimumSide);
  // Passing true registers the bounds being replaced, which is how an undo gets its redo and a
  // redo its undo.
  setAnnotationBounds(annotation, true, actionName, r);
}

}  // namespace editor
