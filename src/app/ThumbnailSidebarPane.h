#pragma once
// The sidebar pane of the thumbnail column: it holds the thumbnail strip (a scrolling list) and fills the
// column. In a window it is that window's thumbnail strip for the editor's keys: it names its list with the
// strip identifier, adds itself to the editor's strip registry, and asks the window's editor once to put its
// input filter on the window. Page, arrow, Home and End keys that nothing inside the pane takes step through
// the pages; other keys pass on.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include "editor/EditorPDFView.h"

class QVBoxLayout;

namespace app {

// The active window's editor steps through its thumbnails; no active window or no editor: nothing.
void navigateKeyWindowThumbnails(editor::EditorPDFView::ThumbnailStep step);

class ThumbnailSidebarPane final : public QWidget {
  Q_OBJECT
 public:
  // Starts with an empty list as its strip.
  explicit ThumbnailSidebarPane(QWidget* parent = nullptr);

  QAbstractScrollArea* strip() const { return strip_; }
  // Takes `strip` in place of the one before, which is deleted.
  void setStrip(QAbstractScrollArea* strip);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Marks the strip and registers the pane; after every move to a window or parent and every new strip.
  void refresh();
  bool isInsideEditor() const;

  QVBoxLayout* layout_;
  QPointer<QAbstractScrollArea> strip_;
  bool didReinstallFilter_ = false;
  QPointer<QWidget> scannedWindow_;
  QPointer<QWidget> scannedParent_;
};

}  // namespace app
