// Turning pages from the keyboard and the page-scrolling commands: one page at a time, an open inline edit
// committed first, the system beep at either end.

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

void EditorPDFView::commitInlineEditing() {
  selectedFreeText.reset();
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
  if (const std::optional<int> delta = pageTurnDelta(*event)) {
    turnPage(*delta);
    event->accept();
    return;
  }
  ui::PageView::keyPressEvent(event);
}

}  // namespace editor
