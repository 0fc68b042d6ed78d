// The selected text box's chrome as the editor view keeps it: shown over the active box, placed again after
// every layout, scroll, zoom and bounds change, and kept the topmost child of the viewport with the inline
// editor right below it.

#include <QGuiApplication>

#include <array>
#include <cmath>

#include "editor/AnnotationKinds.h"
#include "editor/EditorPDFView.h"
#include "editor/FreeTextSelectionChrome.h"
#include "editor/TurnedEditorHost.h"
#include "platform/core/MainThread.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"

namespace editor {
namespace {

// The viewport's children from the bottom to the top of the stack.
std::vector<QWidget*> stackedChildren(const QWidget* parent) {
  std::vector<QWidget*> stacked;
  for (QObject* child : parent->children())
    if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) stacked.push_back(static_cast<QWidget*>(child));
  return stacked;
}

gfx::Point anchorOf(EditorPDFView::FreeTextEdge edge, const gfx::Rect& b) {
  using Edge = EditorPDFView::FreeTextEdge;
  switch (edge) {
    case Edge::minX: return {b.minX(), b.midY()};
    case Edge::maxX: return {b.maxX(), b.midY()};
    case Edge::minY: return {b.midX(), b.minY()};
    case Edge::maxY: return {b.midX(), b.maxY()};
    case Edge::minXminY: return {b.minX(), b.minY()};
    case Edge::maxXminY: return {b.maxX(), b.minY()};
    case Edge::minXmaxY: return {b.minX(), b.maxY()};
    case Edge::maxXmaxY: break;
  }
  return {b.maxX(), b.maxY()};
}

}  // namespace

std::shared_ptr<pdf::Annotation> EditorPDFView::activeFreeText() const {
  if (std::shared_ptr<pdf::Annotation> edited = editingWidget.lock(); edited && isFreeText(*edited)) return edited;
  return selectedFreeText.lock();
}

void EditorPDFView::showFreeTextChrome() {
  if (!freeTextChrome) freeTextChrome = new FreeTextSelectionChrome(*this);
  freeTextChrome->setPointerZone(FreeTextSelectionChrome::PointerZone::outside);
  // A click on the chrome keeps the focus where typing goes: in the open editor (a focus change would commit
  // it), else in the view, whose Return opens the selected box.
  QWidget* editor = inlineEditorChild();
  freeTextChrome->setFocusProxy(editor ? editor : this);
  positionFreeTextChrome();
  freeTextChrome->show();
  scheduleFreeTextChromeRaise();
}

void EditorPDFView::clearFreeTextSelection() {
  selectedFreeText.reset();
  if (FreeTextSelectionChrome* chrome = freeTextChrome) {
    freeTextChrome = nullptr;
    chrome->hide();
    chrome->deleteLater();  // it may be handling the click that ended the selection
  }
}

void EditorPDFView::positionFreeTextChrome() {
  const std::shared_ptr<pdf::Annotation> box = activeFreeText();
  const std::shared_ptr<pdf::Page> page = box ? box->page() : nullptr;
  if (!freeTextChrome || !page || indexOf(*page) < 0) return;
  const gfx::Rect bounds = box->bounds().standardized();
  std::array<QPointF, FreeTextSelectionChrome::kEdgeCount> anchors;
  for (int i = 0; i < FreeTextSelectionChrome::kEdgeCount; ++i)
    anchors[std::size_t(i)] = pageToView(anchorOf(FreeTextEdge(i), bounds), *page);
  const int turn = ((page->rotation() % 360) + 360) % 360;
  freeTextChrome->place(pageToView(bounds, *page), anchors, turn == 90 || turn == 270);
}

QWidget* EditorPDFView::inlineEditorChild() const {
  QWidget* child = turnedEditorHost_ ? static_cast<QWidget*>(turnedEditorHost_.data()) : widgetEditor_.data();
  return child && child->parentWidget() == viewport() ? child : nullptr;
}

bool EditorPDFView::freeTextChromeNeedsRaise() const {
  const QWidget* port = viewport();
  const std::vector<QWidget*> stacked = stackedChildren(port);
  QWidget* editor = inlineEditorChild();
  if (freeTextChrome) {
    if (freeTextChrome->parentWidget() != port) return false;
    if (stacked.back() != freeTextChrome) return true;
    return editor && (stacked.size() < 2 || stacked[stacked.size() - 2] != editor);
  }
  return editor && stacked.back() != editor;
}

void EditorPDFView::scheduleFreeTextChromeRaise() {
  if (freeTextRaiseAttempts > 2 || freeTextRaiseScheduled || !freeTextChromeNeedsRaise()) return;
  freeTextRaiseScheduled = true;
  core::postToMain(this, [this] {
    freeTextRaiseScheduled = false;
    raiseFreeTextChrome();
  });
}

void EditorPDFView::raiseFreeTextChrome() {
  if (layoutDepth_ > 0) {
    ++freeTextReparentsDuringLayout;
    scheduleFreeTextChromeRaise();
    return;
  }
  if (freeTextChromeNeedsRaise()) {
    ++freeTextRaiseAttempts;
    if (QWidget* editor = inlineEditorChild()) editor->raise();
    if (freeTextChrome && freeTextChrome->parentWidget() == viewport()) freeTextChrome->raise();
    // Something keeps covering it: three tries, then it is left until the inline editor's next teardown.
    if (freeTextChromeNeedsRaise()) {
      if (freeTextRaiseAttempts < 3) scheduleFreeTextChromeRaise();
      return;
    }
  }
  freeTextRaiseAttempts = 0;
}

Qt::CursorShape EditorPDFView::cursorForViewportPoint(QPointF point) const {
  if (moveCursorPushed) return Qt::ClosedHandCursor;
  if (freeTextChrome && freeTextChrome->geometry().contains(point.toPoint()))
    return freeTextChrome->cursorForPoint(freeTextChrome->mapFromParent(point));
  return Qt::ArrowCursor;
}

}  // namespace editor
