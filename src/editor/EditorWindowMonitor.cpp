// The window's input monitor: presses decide whether the thumbnail strip counts as focused, and the page,
// arrow, Home and End keys step through the thumbnails wherever the focus is, except in a text input; the page
// keys turn the page whenever the focus is in the editor (its inline editor included).

#include <QKeyEvent>
#include <QMouseEvent>

#include "editor/EditorPDFView.h"
#include "editor/TextInputWidgets.h"
#include "editor/WindowRects.h"

namespace editor {

namespace {

QWindow* windowHandleOf(const QWidget& widget) {
  const QWidget* top = widget.window();
  return top ? top->windowHandle() : nullptr;
}

}  // namespace

void EditorPDFView::handleMonitoredMouseDown(QWindow* window, const QMouseEvent& event) {
  if (window != windowHandleOf(*this)) return;
  if (event.button() != Qt::LeftButton && event.button() != Qt::RightButton) return;
  noteClickForThumbnailFocus(event.position());
}

void EditorPDFView::noteClickForThumbnailFocus(QPointF windowPoint) {
  const QRectF bounds = windowRect(*this);
  if (shownInWindow(this) && width() > 8 && height() > 8) {
    if (bounds.adjusted(-2, -2, 2, 2).contains(windowPoint)) {
      thumbnailStripFocused = false;
      return;
    }
  }
  if (stripContainsWindowPoint(currentThumbnailStrip, windowPoint) ||
      classifyFirstResponder(hitTestWindow(window(), windowPoint)) == ResponderClass::thumbnailStrip) {
    thumbnailStripFocused = true;
    return;
  }
  // Left of the editor and level with it is where the strip sits, even when some other widget took the press.
  thumbnailStripFocused = bounds.width() > 1 && bounds.height() > 1 && bounds.top() <= windowPoint.y() &&
                          windowPoint.y() <= bounds.bottom() && windowPoint.x() < bounds.left() - 1;
}

bool EditorPDFView::stripContainsWindowPoint(QWidget* strip, QPointF windowPoint) {
  if (!shownInWindow(strip) || strip->width() <= 8 || strip->height() <= 8) return false;
  return windowRect(*strip).adjusted(-2, -2, 2, 2).contains(windowPoint);
}

QWidget* EditorPDFView::hitTestWindow(QWidget* window, QPointF windowPoint) {
  if (!window) return nullptr;
  return window->childAt(windowPoint.toPoint());
}

bool EditorPDFView::handleMonitoredKeyDown(QWindow* window, const QKeyEvent& event) {
  if (window != windowHandleOf(*this)) return false;
  const ResponderClass focus = classifyFirstResponder(this->window()->focusWidget());
  const ThumbnailStep step = thumbnailKeyStep(event);
  if (const std::optional<int> delta = pageTurnDelta(event); delta && keyEventTargetsEditor(window)) {
    turnPage(*delta);
    return true;
  }
  switch (focus) {
    case ResponderClass::textInput:
      return false;
    case ResponderClass::thumbnailStrip:
      break;
    case ResponderClass::editor:
    case ResponderClass::other:
      if (!thumbnailStripFocused) return false;
      break;
  }
  if (step == thumbnailNone) return false;
  navigateThumbnails(step);
  return true;
}

bool EditorPDFView::keyEventTargetsEditor(QWindow* window) const {
  if (window != windowHandleOf(*this)) return false;
  for (const QWidget* responder = this->window()->focusWidget(); responder; responder = responder->parentWidget()) {
    if (responder == this) return true;
    if (!isAncestorOf(responder)) continue;
    // Inside the view a text input is the inline editor's or no business of the page keys.
    if (isTextInputWidget(responder))
      return widgetEditor_ && (responder == widgetEditor_ || widgetEditor_->isAncestorOf(responder));
    return true;
  }
  return false;
}

}  // namespace editor
