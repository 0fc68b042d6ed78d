// The thumbnail strip's keys: which keys step, who has focus as they see it, the registry of strips and the
// step itself. The window monitor (EditorWindowMonitor.cpp) and the thumbnail list call in here.

#include <QKeyEvent>

#include "editor/EditorPDFView.h"
#include "editor/TextInputWidgets.h"
#include "editor/WindowRects.h"
#include "platform/pdf/Document.h"
#include "platform/ui/SystemBeep.h"

namespace editor {

namespace {

// Shift, Ctrl, Alt or Meta; the keypad flag is not a modifier the user holds.
bool holdsModifier(const QKeyEvent& event) {
  // Masking to these four bits drops the other flags, so an arrow on the numeric keypad counts as
  // a plain arrow.
  return (event.modifiers() &
          (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::NoModifier;
}

bool isRegisteredStrip(QWidget* widget) {
  // Null entries are purged by thumbnailStrips() before the loop starts, so a null widget matches
  // nothing.
  for (const QPointer<QWidget>& strip : EditorPDFView::thumbnailStrips())
    if (strip == widget) return true;
  return false;
}

}  // namespace

QList<QPointer<QWidget>>& EditorPDFView::thumbnailStrips() {
  static QList<QPointer<QWidget>> strips;
  // A destroyed strip turns its QPointer null, and purging on every call means callers need no
  // unregister step. They get the one shared list by reference, so changes they make to it last.
  strips.removeIf([](const QPointer<QWidget>& strip) { return strip.isNull(); });
  return strips;
}

std::optional<int> EditorPDFView::arrowKeyDelta(const QKeyEvent& event) {
  if (holdsModifier(event)) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Up:
      return -1;
    case Qt::Key_Down:
      return +1;
    default:
      return std::nullopt;
  }
}

EditorPDFView::ThumbnailStep EditorPDFView::thumbnailKeyStep(const QKeyEvent& event) {
  // Page keys are asked first and arrows only when they give nothing; from here on just the sign
  // of the delta matters.
  std::optional<int> delta = pageTurnDelta(event);
  if (!delta) delta = arrowKeyDelta(event);
  if (delta) return *delta < 0 ? thumbnailBack : thumbnailForward;
  if (holdsModifier(event)) return thumbnailNone;
  switch (event.key()) {
    case Qt::Key_Home:
      return thumbnailFirst;
    case Qt::Key_End:
      return thumbnailLast;
    default:
      return thumbnailNone;
  }
}

EditorPDFView::ResponderClass EditorPDFView::classifyFirstResponder(QWidget* responder) {
  if (!responder) return ResponderClass::other;
  // This must come before the parent walk: a text input inside the editor view would otherwise
  // count as editor and could lose its arrow, Home and End keys to the strip.
  if (isTextInputWidget(responder)) return ResponderClass::textInput;
  for (QWidget* view = responder; view; view = view->parentWidget()) {
    if (qobject_cast<EditorPDFView*>(view)) return ResponderClass::editor;
    if (view->objectName() == thumbnailStripIdentifier || isRegisteredStrip(view))
      return ResponderClass::thumbnailStrip;
  }
  // With no telling ancestor, position decides, which catches a focused widget lying over a strip
  // without being its child.
  return overlapsThumbnailStrip(responder) ? ResponderClass::thumbnailStrip : ResponderClass::other;
}

bool EditorPDFView::overlapsThumbnailStrip(QWidget* view) {
  if (!shownInWindow(view) || view->width() <= 1 || view->height() <= 1) return false;
  const QRectF bounds = windowRect(*view);
  const QPointF centre = bounds.center();
  for (const QPointer<QWidget>& strip : thumbnailStrips()) {
    // Rectangles are comparable only within one window, so strips of other windows are skipped.
    if (!shownInWindow(strip) || strip->window() != view->window()) continue;
    const QRectF stripBounds = windowRect(*strip);
    // The strip may be at most 8 narrower than the view: a view 100 wide matches a strip of 92 but
    // not of 91. This keeps a wide container from matching because its centre happens to fall on
    // the strip.
    if (stripBounds.width() >= bounds.width() - 8 && stripBounds.adjusted(-4, -4, 4, 4).contains(centre))
      return true;
  }
  return false;
}

QWidget* EditorPDFView::thumbnailStripAncestor(QWidget* view) {
  for (; view; view = view->parentWidget())
    if (isRegisteredStrip(view)) return view;
  return nullptr;
}

void EditorPDFView::navigateThumbnails(ThumbnailStep step) {
  // Key repeat and a list that handles the same key itself can both ask within one press.
  const double now = cache_.clock().now();
  if (now - lastThumbnailKeyUptime < 0.008) return;
  // Stamped before the checks below, so a step that only beeps also silences its duplicate, while
  // a dropped call does not extend the wait.
  lastThumbnailKeyUptime = now;
  if (!document()) return;
  int current = -1;
  if (thumbnailPageIndex)
    current = thumbnailPageIndex();
  else if (currentPage())
    current = currentPageIndex();
  else
    return;
  if (current < 0) return;
  const int count = pageCount();
  int target = current;
  switch (step) {
    case thumbnailBack:
      // An index equal to the count still steps back: with 5 pages, 5 goes to 4, the last page,
      // while 6 beeps.
      if (current == 0 || current > count) {
        ui::SystemBeep::beep();
        return;
      }
      target = current - 1;
      break;
    case thumbnailForward:
      if (current + 1 >= count) {
        ui::SystemBeep::beep();
        return;
      }
      target = current + 1;
      break;
    case thumbnailFirst:
      if (count < 1) return;
      target = 0;
      break;
    case thumbnailLast:
      if (count < 1) return;
      target = count - 1;
      break;
    case thumbnailNone:
      return;
  }
  if (target == current) return;
  // Tested before the commit below, so a page that cannot be had leaves the inline edit open.
  if (!page(target)) {
    ui::SystemBeep::beep();
    return;
  }
  commitInlineEditing();
  goToPageAndReport(target);
  if (onThumbnailNavigate) onThumbnailNavigate(target);
}

}  // namespace editor
