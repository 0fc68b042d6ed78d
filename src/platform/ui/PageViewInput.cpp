// The page view's mouse, wheel, pinch and key handling.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "platform/ui/PageView.h"

namespace ui {

namespace {
// Zoom per wheel notch with Ctrl held.
constexpr double kWheelZoomStep = 1.2;
}  // namespace

// --- scrolling and page keys

bool PageView::atTop() const { return verticalScrollBar()->value() <= verticalScrollBar()->minimum(); }
bool PageView::atBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void PageView::scrollLines(int lines) {
  ChangeScope scope(this);
  if (mode_ == DisplayMode::singlePage) {
    // At the edge of the page shown, the arrows go on to the neighbouring page.
    if (lines < 0 && atTop()) {
      // goToPage would ignore -1 by itself, but the jump to the maximum below would still run and
      // throw the first page to its bottom.
      if (current_ > 0) {
        goToPage(current_ - 1);
        // goToPage leaves the new page at its top, so reading backwards needs this move to the
        // bottom. It has to come second, because the relayout in goToPage sets the range that
        // maximum() reads.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
      }
      return;
    }
    if (lines > 0 && atBottom()) {
      // No bounds test is needed: on the last page the index equals the number of slots and
      // goToPage returns without a change.
      goToPage(current_ + 1);
      return;
    }
  }
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + lines * bar->singleStep());
}

void PageView::scrollColumns(int columns) {
  ChangeScope scope(this);
  QScrollBar* bar = horizontalScrollBar();
  // An empty range means the content fits the width, so in single-page mode the sideways arrows
  // are free to turn pages. In other modes they then do nothing.
  if (bar->maximum() > bar->minimum()) {
    bar->setValue(bar->value() + columns * bar->singleStep());
  } else if (mode_ == DisplayMode::singlePage) {
    // Just the sign of columns counts here: a step of -3 still goes back one page. Unlike
    // scrollLines, going back lands at the top of the page.
    goToPage(current_ + (columns < 0 ? -1 : 1));
  }
}

void PageView::scrollPageUp() {
  ChangeScope scope(this);
  if (mode_ == DisplayMode::singlePage && atTop()) {
    if (current_ > 0) {
      goToPage(current_ - 1);
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    return;
  }
  // The step is the bar's pageStep, which updateScrollBars sets to the viewport height.
  verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
}

void PageView::scrollPageDown() {
  ChangeScope scope(this);
  if (mode_ == DisplayMode::singlePage && atBottom()) {
    goToPage(current_ + 1);
    return;
  }
  verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void PageView::keyPressEvent(QKeyEvent* event) {
  ChangeScope scope(this);
  restartIdleTimer();
  // Escape is taken here while a copy runs; otherwise it falls through to the base class in the
  // default case below.
  if (event->key() == Qt::Key_Escape && isCopying()) {
    cancelCopy();
    event->accept();
    return;
  }
  if (event == QKeySequence::Copy) {
    copy();
    return;
  }
  // Takes nothing but a plain Space while a check box or radio button holds the focus, so the
  // navigation keys below still work after a click on a field.
  if (keyFormWidget(event)) return;
  if (event == QKeySequence::SelectAll) {
    selectAll();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up: scrollLines(-1); break;
    case Qt::Key_Down: scrollLines(1); break;
    case Qt::Key_Left: scrollColumns(-1); break;
    case Qt::Key_Right: scrollColumns(1); break;
    case Qt::Key_PageUp: scrollPageUp(); break;
    case Qt::Key_PageDown: scrollPageDown(); break;
    case Qt::Key_Home: goToFirstPage(); break;
    case Qt::Key_End: goToLastPage(); break;
    // Returns rather than breaks, so that the accept() below does not override what the base class
    // decided about the key.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

// --- zoom

void PageView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    ChangeScope scope(this);
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  const QPoint delta = event->angleDelta();
  // Qt gives 120 units per notch of an ordinary wheel. The sideways delta stands in when the
  // vertical one is zero.
  const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
  // The power keeps fine-grained wheels in step: a delta of 60 is half a notch and gives about
  // 1.095, and two of those multiply to 1.2. One notch back gives 1 / 1.2, which undoes one notch
  // forward.
  if (notches != 0) zoom(std::pow(kWheelZoomStep, notches), event->position());
  event->accept();
}

bool PageView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::NativeGesture: restartIdleTimer(); break;
    default: break;
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture's value is the change since the last event, so 0.05 becomes a factor of 1.05
      // and -0.05 one of 0.95.
      zoom(1 + gesture->value(), gesture->position());
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// --- selecting with the mouse

void PageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  ChangeScope scope(this);
  const QPointF point = event->position();
  // Dropped before the early returns below, so a press on a field or a triple click leaves no old
  // anchor for mouseMoveEvent to drag from.
  dragAnchor_.reset();
  // Comes before clearSelection, so a click that a field takes leaves the selected text as it was.
  if (pressFormWidget(event)) return;
  // A third click soon after a double click on the same spot selects the line.
  if (lastDoubleClick_.isValid() && lastDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
      (point - lastDoubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
    // Used up at once, so another press within the interval is not taken for a triple click again.
    lastDoubleClick_.invalidate();
    selectAt(point, SelectionGranularity::lines);
    event->accept();
    return;
  }
  clearSelection();
  // A press in a margin or between pages anchors on the nearest page. The anchor is held in page
  // space, so it stays on the same text when the view scrolls or zooms during the drag.
  if (const auto page = pageAt(point, true)) dragAnchor_ = DragAnchor{page, viewToPage(point, *page)};
  event->accept();
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragAnchor_ || !(event->buttons() & Qt::LeftButton)) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  ChangeScope scope(this);
  const QPointF point = event->position();
  if (const auto page = pageAt(point, true))
    setCurrentSelection(selectionBetween(*dragAnchor_->page, dragAnchor_->point, *page, viewToPage(point, *page)));
  event->accept();
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  dragAnchor_.reset();
  event->accept();
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    return;
  }
  ChangeScope scope(this);
  // Without an anchor, a small move before the button is released cannot replace the selected word
  // with a dragged selection.
  dragAnchor_.reset();
  // The second click of a quick pair on a check box is one more click on it.
  if (pressFormWidget(event)) return;
  selectAt(event->position(), SelectionGranularity::words);
  // Time and place are kept for mousePressEvent, which receives the third click as an ordinary
  // press.
  lastDoubleClick_.start();
  lastDoubleClickPoint_ = event->position();
  event->accept();
}

}  // namespace ui
