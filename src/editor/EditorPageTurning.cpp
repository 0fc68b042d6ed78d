// The editor view's keys: Return opens the selected text box; the page keys and the page-scrolling commands
// turn one page at a time, an open inline edit committed first, the system beep at either end.

#include <QKeyEvent>

#include "editor/EditorPDFView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/SystemBeep.h"

namespace editor {

std::optional<int> EditorPDFView::pageTurnDelta(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_PageUp:
      return -1;
    case Qt::Key_PageDown:
      return +1;
    default:
      return std::nullopt;
  }
}

void EditorPDFView::turnPage(int delta) {
  commitInlineEditing();
  if (!document() || !currentPage()) return;
  const int target = currentPageIndex() + delta;
  if (target < 0 || target >= pageCount() || !page(target)) {
    ui::SystemBeep::beep();
    return;
  }
  goToPageAndReport(target);
}

void EditorPDFView::goToPageAndReport(int index) {
  goToPage(index);
  if (document() && currentPage() && onPageChange) onPageChange(currentPageIndex());
}

void EditorPDFView::keyPressEvent(QKeyEvent* event) {
  const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (const std::shared_ptr<pdf::Annotation> box = selectedFreeText.lock();
      returnKey && !widgetEditor_ && box && box->page()) {
    beginInlineEditing(box);
    event->accept();
    return;
  }
  if (const std::optional<int> delta = pageTurnDelta(*event)) {
    turnPage(*delta);
    event->accept();
    return;
  }
  ui::PageView::keyPressEvent(event);
}

}  // namespace editor
