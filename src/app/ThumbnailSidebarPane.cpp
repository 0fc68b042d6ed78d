#include "app/ThumbnailSidebarPane.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

#include "editor/FirstDescendantView.h"

namespace app {

void navigateKeyWindowThumbnails(editor::EditorPDFView::ThumbnailStep step) {
  QWidget* window = QApplication::activeWindow();
  if (!window) return;
  if (auto* view = editor::firstDescendantView<editor::EditorPDFView>(window)) view->navigateThumbnails(step);
}

ThumbnailSidebarPane::ThumbnailSidebarPane(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("thumbnailColumn"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setStrip(new QListView);
}

void ThumbnailSidebarPane::setStrip(QAbstractScrollArea* strip) {
  if (strip == strip_) return;
  delete strip_;
  strip_ = strip;
  if (strip_) layout_->addWidget(strip_, 1);
  refresh();
}

bool ThumbnailSidebarPane::isInsideEditor() const {
  for (QWidget* view = parentWidget(); view; view = view->parentWidget())
    if (qobject_cast<editor::EditorPDFView*>(view)) return true;
  return false;
}

bool ThumbnailSidebarPane::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) refresh();
  return handled;
}

void ThumbnailSidebarPane::refresh() {
  // A pane inside an editor view is part of that view, not a strip of its own.
  if (isInsideEditor()) return;
  if (strip_) strip_->setObjectName(editor::EditorPDFView::thumbnailStripIdentifier);
  QWidget* window = this->window();
  if (!window->windowHandle()) return;  // not in a window on screen yet
  if (window == scannedWindow_ && parentWidget() == scannedParent_ &&
      editor::EditorPDFView::thumbnailStripAncestor(this) == this) {
    editor::EditorPDFView::currentThumbnailStrip = this;
    return;
  }
  scannedWindow_ = window;
  scannedParent_ = parentWidget();
  QList<QPointer<QWidget>>& strips = editor::EditorPDFView::thumbnailStrips();
  if (!strips.contains(this)) strips.append(this);
  editor::EditorPDFView::currentThumbnailStrip = this;
  // The window's editor may have put its filter on the window before the strip was there to be seen.
  if (didReinstallFilter_) return;
  didReinstallFilter_ = true;
  if (auto* view = editor::firstDescendantView<editor::EditorPDFView>(window)) view->installWindowInputFilter();
}

void ThumbnailSidebarPane::keyPressEvent(QKeyEvent* event) {
  const editor::EditorPDFView::ThumbnailStep step = editor::EditorPDFView::thumbnailKeyStep(*event);
  if (step == editor::EditorPDFView::thumbnailNone) {
    QWidget::keyPressEvent(event);  // ignored: on to the parent
    return;
  }
  navigateKeyWindowThumbnails(step);
  event->accept();
}

}  // namespace app
