// The editor view's input for the editing tools: mouse events go to the tools, the wheel and pinches note an
// interaction (no matched rasters while the view moves), copying asks the document's permission first.

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include "editor/EditorViewTools.h"
#include "forms/ButtonValues.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/ui/UndoManager.h"

namespace editor {

void EditorPDFView::Tools::annotationsChanged(pdf::Page& page) {
  // An annotation never changes a page's size, so the pages are not laid out again (that reads every page
  // of the document): the drawing threads learn of the page's annotations and the page is drawn again.
  view_.publishDrawState();
  view_.invalidatePage(page);
  view_.redisplayCurrentPage();
}

void EditorPDFView::Tools::edited(pdf::Page& page) {
  if (view_.onEdit) view_.onEdit(page.shared_from_this());
}

void EditorPDFView::Tools::askForSignature() {
  if (view_.onAskForSignature) view_.onAskForSignature();
}

void EditorPDFView::Tools::mouseUpOnPage(int currentPageIndex) {
  if (view_.onPageChange) view_.onPageChange(currentPageIndex);
}

void EditorPDFView::setTool(EditorTool tool) {
  tool_ = tool;
  tools_->handler.toolChanged();
}

void EditorPDFView::refreshToolCursor() { tools_->handler.refreshCursor(); }

void EditorPDFView::setUndoManager(ui::UndoManager* undoManager) { undoManager_ = undoManager; }

ui::UndoManager* EditorPDFView::undoManager() const { return undoManager_; }

void EditorPDFView::copy() {
  if (tools_->handler.mayCopy()) ui::PageView::copy();
}

bool EditorPDFView::formWidgetPress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !fillableWidgetAt(event->position())) return false;
  commitInlineEditing();  // a click elsewhere ends the edit and the selection
  return pressFormWidget(event);
}

void EditorPDFView::fillFormField(const FieldFill& fill) {
  const std::optional<std::string> name = fill.widget->fieldName();
  if (!onFieldFill || !name) {
    ui::PageView::fillFormField(fill);
    return;
  }
  // The form state keeps a radio group's choice as the chosen button's state, written as a name.
  const bool radio = fill.widget->controlType() == pdf::Widget::ControlType::radioButton;
  onFieldFill(QString::fromStdString(*name).trimmed(),
              radio ? forms::radioValue(fill.value) : QString::fromStdString(fill.value));
  if (undoManager_) {
    // As the inspector's fill: the step shows in the history and undoing it changes no value.
    undoManager_->registerUndo(this, [] {});
    undoManager_->setActionName(tr("Fill Form"));
  }
  publishDrawState();
  if (const auto page = fill.widget->page()) invalidatePage(*page);
  redisplayCurrentPage();
}

void EditorPDFView::mousePressEvent(QMouseEvent* event) {
  thumbnailStripFocused = false;
  // Check boxes, radio buttons and choices answer a click whatever the tool, as a reader's page does.
  if (formWidgetPress(event)) return;
  if (!selectToolPress(event, false)) tools_->handler.mousePress(event);
}

void EditorPDFView::mouseMoveEvent(QMouseEvent* event) {
  if (!freeTextDragMouseEvent(event)) tools_->handler.mouseMove(event);
}

void EditorPDFView::mouseReleaseEvent(QMouseEvent* event) {
  // The box drag's release still ends the tool's mouse up (the current page is reported).
  freeTextDragMouseEvent(event);
  tools_->handler.mouseRelease(event);
}

void EditorPDFView::mouseDoubleClickEvent(QMouseEvent* event) {
  thumbnailStripFocused = false;
  if (formWidgetPress(event)) return;
  if (!selectToolPress(event, true)) tools_->handler.mouseDoubleClick(event);
}

void EditorPDFView::wheelEvent(QWheelEvent* event) {
  // Ctrl+wheel zooms and the plain wheel scrolls: either way the view moves.
  thumbnailStripFocused = false;
  noteInteraction();
  ui::PageView::wheelEvent(event);
}

bool EditorPDFView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture &&
      static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture)
    noteInteraction();
  return ui::PageView::viewportEvent(event);
}

}  // namespace editor
