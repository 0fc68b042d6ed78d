#pragma once
// The list of the thumbnail column: a "Pages" header over one row per page. Selecting rows selects those
// pages in the document, which goes to the lowest of them; the document's own selection changes come back
// without calling it again. Rows that come into view ask the thumbnail store for their page, rows that leave
// let it go. Dragging rows moves their first page; each row's context menu turns, extracts or deletes its
// page. When the document asks for the thumbnails to scroll, the list centres that row, and keyboard focus
// that moved from the editor into the list on the way goes back to the editor.

#include <QListView>
#include <QPointer>

#include <set>

class QLabel;
class QMenu;

namespace document {
class PDFFileDocument;
}

namespace ui {
class CommandBus;
class FocusTracker;
class UndoManager;
}  // namespace ui

namespace app {

class ThumbnailListModel;

class ThumbnailPageList : public QListView {
  Q_OBJECT
 public:
  // `undoManager`, else the focus tracker's active window's, takes the undo of a turn; `bus` carries
  // "Extract This Page…" to the window. Each may be null.
  ThumbnailPageList(document::PDFFileDocument* document, ui::UndoManager* undoManager, ui::CommandBus* bus,
                    ui::FocusTracker* focusTracker = nullptr, QWidget* parent = nullptr);
  // The rows still shown leave the store.
  ~ThumbnailPageList() override;

  ThumbnailListModel* pageModel() const { return model_; }
  QLabel* header() const { return header_; }
  // The rows the store was told are in view.
  const std::set<int>& shownRows() const { return shownRows_; }

  // The context menu of the page's row; the caller owns it.
  QMenu* makeContextMenu(int page);

 protected:
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  // Arrow, page, Home and End keys step through the pages in the window's editor; with Shift, Ctrl or Alt
  // only the page keys do, and the rest is the list's own.
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The document's selection and current page onto the rows, never calling the document back.
  void syncSelectionFromDocument();
  // Tells the store which rows came into view and which left.
  void updateShownRows();
  void scheduleShownRowsUpdate();
  void scrollRequested();
  // Where a drop at this viewport point puts the dragged page: a position counted before the move.
  int dropDestination(const QPoint& point) const;
  ui::UndoManager* undoManagerForTurns() const;

  QPointer<document::PDFFileDocument> document_;
  QPointer<ui::UndoManager> undoManager_;
  QPointer<ui::CommandBus> bus_;
  QPointer<ui::FocusTracker> focusTracker_;
  ThumbnailListModel* model_;
  QLabel* header_;
  bool syncing_ = false;
  bool shownRowsUpdateScheduled_ = false;
  std::set<int> shownRows_;
};

}  // namespace app
