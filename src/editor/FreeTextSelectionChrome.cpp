/*
 * Draws the frame and handles over a text box and turns mouse input on them into calls on the
 * owning view. place() sets the geometry that painting, hit testing and the mask read, so it must
 * run again whenever the box moves in the viewport. A left press is tried as a resize, then as a
 * caret placement, then as a move, and the mouse events after it are offered to the owner's drag.
 * Hovering records a pointer zone, which sets how large the caret area is at the next press.
 */
#include "editor/FreeTextSelectionChrome.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

#include "editor/AnnotationKinds.h"
#include "platform/pdf/Annotation.h"

namespace editor {
namespace {

constexpr double kHandleSize = 8;
// The chrome reaches this far around the box, so that the handles on its edges fit.
constexpr double kMargin = 8;

// Position and size are rounded separately, so the right edge can differ from its own rounding: x
// 0.4 with width 10.4 gives 0 and 10, although 10.8 would round to 11.
QRect rounded(const QRectF& rect) {
  return QRect(int(std::lround(rect.x())), int(std::lround(rect.y())), int(std::lround(rect.width())),
               int(std::lround(rect.height())));
}

}  // namespace

FreeTextSelectionChrome::FreeTextSelectionChrome(EditorPDFView& owner) : QWidget(owner.viewport()), owner_(&owner) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);  // handed on through the focus proxy the owner sets
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void FreeTextSelectionChrome::place(const QRectF& box, const std::array<QPointF, kEdgeCount>& anchors,
                                    bool quarterTurned) {
  // The widget sits on whole pixels while the box and handles keep their fractions, because they
  // are measured from the rounded origin. A box at x 100.3 gives a frame at 92 and a local box at
  // 8.3.
  const QRect frame = rounded(box.adjusted(-kMargin, -kMargin, kMargin, kMargin));
  setGeometry(frame);
  const QPointF origin = frame.topLeft();
  annotationBox_ = box.translated(-origin);
  for (int i = 0; i < kEdgeCount; ++i) {
    const QPointF at = anchors[std::size_t(i)] - origin;
    handles_[std::size_t(i)] =
        QRectF(at.x() - kHandleSize / 2, at.y() - kHandleSize / 2, kHandleSize, kHandleSize);
  }
  quarterTurned_ = quarterTurned;
  // The mask takes rectangles grown outwards to whole pixels, so fractional edges are not cut off.
  // It also decides which points receive mouse events.
  QRegion shape(annotationBox_.toAlignedRect());
  for (const QRectF& handle : handles_) shape += handle.toAlignedRect();
  setMask(shape);
  update();
}

std::optional<FreeTextSelectionChrome::Edge> FreeTextSelectionChrome::handleAt(QPointF point) const {
  // Backwards, because paintEvent draws in ascending order: where handles overlap on a small box,
  // the one on top gets the press.
  for (int i = kEdgeCount - 1; i >= 0; --i)
    if (handles_[std::size_t(i)].contains(point)) return Edge(i);
  return std::nullopt;
}

Qt::CursorShape FreeTextSelectionChrome::resizeCursorForEdge(Edge edge, bool quarterTurned) {
  switch (edge) {
    case Edge::minX:
    case Edge::maxX: return quarterTurned ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    case Edge::minY:
    case Edge::maxY: return quarterTurned ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    default: break;
  }
  return Qt::CrossCursor;
}

bool FreeTextSelectionChrome::ownerEditsBox() const {
  if (!owner_ || !owner_->inlineEditor()) return false;
  // The annotation is held weakly by the owner, so it may be gone; the lock keeps it alive for the
  // check.
  const std::shared_ptr<pdf::Annotation> edited = owner_->editingWidget.lock();
  return edited && isFreeText(*edited);
}

std::optional<QRectF> FreeTextSelectionChrome::caretArea() const {
  // The zone left by the last hover picks the inset, so the cursor does not flicker at the border.
  // A box 20 high leaves 4 at inset 8, which is not over 4, so it has no caret area unless the
  // zone is already interior.
  const double inset = pointerZone_ == PointerZone::interior ? 2 : 8;
  const QRectF area = annotationBox_.adjusted(inset, inset, -inset, -inset);
  if (area.width() > 4 && area.height() > 4) return area;
  return std::nullopt;
}

Qt::CursorShape FreeTextSelectionChrome::cursorForPoint(QPointF point) {
  for (int i = 0; i < kEdgeCount; ++i)
    if (handles_[std::size_t(i)].adjusted(-1, -1, 1, 1).contains(point)) {
      // Going back to border restores the wide inset, so the pointer must again come 8 deep before
      // the caret cursor returns.
      pointerZone_ = PointerZone::border;
      return resizeCursorForEdge(Edge(i), quarterTurned_);
    }
  const bool inside = annotationBox_.contains(point);
  if (inside && ownerEditsBox()) {
    if (const auto area = caretArea(); area && area->contains(point)) {
      pointerZone_ = PointerZone::interior;
      return Qt::IBeamCursor;
    }
    pointerZone_ = PointerZone::border;
    return Qt::OpenHandCursor;
  }
  pointerZone_ = inside ? PointerZone::border : PointerZone::outside;
  return inside ? Qt::OpenHandCursor : Qt::ArrowCursor;
}

void FreeTextSelectionChrome::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor accent = palette().color(QPalette::Highlight);
  painter.setPen(QPen(accent, 1));
  painter.setBrush(Qt::NoBrush);
  // The half-unit inset keeps the one-wide line within the box; centred on the edge, its outer
  // half would fall to the mask.
  painter.drawRect(annotationBox_.adjusted(0.5, 0.5, -0.5, -0.5));
  const QColor fill = palette().color(QPalette::Base);
  for (const QRectF& handle : handles_) {
    painter.fillRect(handle, fill);
    painter.drawRect(handle.adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void FreeTextSelectionChrome::mousePressEvent(QMouseEvent* event) {
  if (!owner_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  EditorPDFView::thumbnailStripFocused = false;
  event->accept();
  const QPointF point = event->position();
  // Handles come first because they overlap the box, whose inside would otherwise take the press
  // as a caret or a move.
  if (const std::optional<Edge> edge = handleAt(point)) {
    owner_->trackFreeTextResizeFrom(*edge, event, this);
    return;
  }
  if (ownerEditsBox() && annotationBox_.contains(point))
    if (const auto area = caretArea(); area && area->contains(point)) {
      owner_->placeInlineCaret(mapToParent(point), false);
      return;
    }
  owner_->trackFreeTextMove(event, this);
}

void FreeTextSelectionChrome::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends a double click in place of the second press, so on a handle it has to act as a press
  // or a quick second drag would not start.
  if (!owner_ || event->button() != Qt::LeftButton || handleAt(event->position())) {
    mousePressEvent(event);
    return;
  }
  event->accept();
  // A second click ends a drag its first press may have started, then opens the editor on the word.
  owner_->endFreeTextDrag();
  const std::shared_ptr<pdf::Annotation> box = owner_->activeFreeText();
  // A box already being edited keeps its open editor. The caret is placed afterwards, once there
  // is an editor to place it in.
  if (box && owner_->editingWidget.lock() != box) owner_->beginInlineEditing(box);
  owner_->placeInlineCaret(mapToParent(event->position()), true);
}

void FreeTextSelectionChrome::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // While a drag takes the event, the cursor and the pointer zone stay as they were.
  if (owner_ && owner_->freeTextDragMouseEvent(event)) return;
  setCursor(cursorForPoint(event->position()));
}

void FreeTextSelectionChrome::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (owner_) owner_->freeTextDragMouseEvent(event);
}

void FreeTextSelectionChrome::leaveEvent(QEvent*) {
  // Out through the margin, which is not the chrome's: the pointer is outside the box again.
  pointerZone_ = PointerZone::outside;
}

}  // namespace editor
