/*
 * Keeps the list and the document in step in both directions: the user's selection goes out
 * through selectionChanged, the document's signals come back through syncSelectionFromDocument,
 * and syncing_ breaks the loop between them. Scrolling, layout, resizing, showing and model resets
 * queue one deferred pass that compares the rows in view with shownRows_, so the store hears only
 * the difference. Drops and menu entries change the document through the page actions and leave
 * the rows alone; those follow when the model resets.
 */
#include "app/ThumbnailPageList.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

#include "app/InspectorStyle.h"
#include "app/ThemeIcon.h"
#include "app/ThumbnailSidebarPane.h"
#include "app/ThumbnailListModel.h"
#include "app/ThumbnailPageActions.h"
#include "app/ThumbnailRowDelegate.h"
#include "document/PDFFileDocument.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "platform/ui/CommandBus.h"
#include "platform/ui/FocusTracker.h"
#include "platform/ui/UndoManager.h"
#include "rastercache/ThumbnailStore.h"

namespace app {

using editor::EditorPDFView;

ThumbnailPageList::ThumbnailPageList(document::PDFFileDocument* document, ui::UndoManager* undoManager,
                                     ui::CommandBus* bus, ui::FocusTracker* focusTracker, QWidget* parent)
    : QListView(parent),
      document_(document),
      undoManager_(undoManager),
      bus_(bus),
      focusTracker_(focusTracker),
      model_(new ThumbnailListModel(document, this)) {
  setModel(model_);
  setItemDelegate(new ThumbnailRowDelegate(this));
  // The delegate's size hint does not depend on the row, so measuring one row is enough for all of
  // them.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  // Only drags of this document's rows are taken (dragEnterEvent); the drop moves the page in the document,
  // never the rows.
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  setDefaultDropAction(Qt::MoveAction);

  header_ = inspector::headingLabel(tr("Pages"), this);
  header_->setContentsMargins(14, 6, 14, 2);
  // The header is a child of the list, not of the viewport. This margin frees the strip it lies
  // in, so it neither scrolls nor covers the first row; resizeEvent puts it there.
  setViewportMargins(0, header_->sizeHint().height(), 0, 0);

  if (document_) {
    connect(document_, &document::PDFFileDocument::selectedPageIndicesChanged, this,
            &ThumbnailPageList::syncSelectionFromDocument);
    // Both signals run the same full sync, which writes selection and current row together, so the
    // order they arrive in does not matter.
    connect(document_, &document::PDFFileDocument::currentPageIndexChanged, this,
            &ThumbnailPageList::syncSelectionFromDocument);
    connect(document_, &document::PDFFileDocument::thumbnailScrollRequestChanged, this,
            &ThumbnailPageList::scrollRequested);
  }
  // Connected after setModel, so the view and its selection model have handled the reset first. A
  // reset empties the selection, and the sync then puts it back from the document.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    syncSelectionFromDocument();
    scheduleShownRowsUpdate();
  });
  syncSelectionFromDocument();
}

// Balances the pageAppeared calls of updateShownRows. A pass still queued cannot do it, because
// its timer is bound to this list and dies with it.
ThumbnailPageList::~ThumbnailPageList() {
  if (rastercache::ThumbnailStore* store = model_->store())
    for (const int row : shownRows_) store->pageDisappeared(row);
}

void ThumbnailPageList::syncSelectionFromDocument() {
  if (!document_) return;
  // select() below runs selectionChanged at once, and the flag makes that return before it reaches
  // the document. The guard restores the former value, so a nested sync does not end the outer
  // one's protection.
  const QScopedValueRollback guard(syncing_, true);
  QItemSelection selection;
  // Pages without a row are left out: with 5 rows, a selected page 7 is skipped.
  for (const int page : document_->selectedPageIndices())
    if (page >= 0 && page < model_->rowCount()) selection.select(model_->index(page), model_->index(page));
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  const int current = document_->currentPageIndex();
  // NoUpdate moves only the current row; any other command could alter the selection just made.
  if (current >= 0 && current < model_->rowCount())
    selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
}

void ThumbnailPageList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QListView::selectionChanged(selected, deselected);
  if (syncing_ || !document_) return;
  std::set<int> pages;
  // The two arguments hold only what changed, while the document takes the whole set, so it is
  // read from the selection model.
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) pages.insert(index.row());
  EditorPDFView::thumbnailStripFocused = true;
  // The document may be gone once this returns; the QPointer then reads null, hence the second
  // test below.
  document_->applyThumbnailSelection(pages);
  // The document keeps its selection when it takes none: the rows show what it holds.
  if (document_ && document_->selectedPageIndices() != pages) syncSelectionFromDocument();
}

void ThumbnailPageList::keyPressEvent(QKeyEvent* event) {
  const EditorPDFView::ThumbnailStep step = EditorPDFView::thumbnailKeyStep(*event);
  if (step == EditorPDFView::thumbnailNone) {
    QListView::keyPressEvent(event);
    return;
  }
  EditorPDFView::thumbnailStripFocused = true;
  // The active window's editor makes the step. The highlight here moves only when the document
  // reports its new page or selection.
  navigateKeyWindowThumbnails(step);
  // Taken even without an editor: the list does not scroll on these keys itself.
  event->accept();
}

void ThumbnailPageList::scheduleShownRowsUpdate() {
  if (shownRowsUpdateScheduled_) return;
  shownRowsUpdateScheduled_ = true;
  // A zero timer fires once control is back in the event loop, so a burst of scroll and geometry
  // calls costs one pass over settled positions.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the pass, so a request made during it queues another instead of being lost.
    shownRowsUpdateScheduled_ = false;
    updateShownRows();
  });
}

void ThumbnailPageList::updateShownRows() {
  // Stays empty when the list is hidden, has no height or has no rows; every row shown before then
  // counts as gone.
  std::set<int> rows;
  const int count = model_->rowCount();
  if (isVisible() && count > 0 && viewport()->height() > 0) {
    const QRect area = viewport()->rect();
    // Rows are all one height: the first and last row in view bound the rest.
    QModelIndex first = indexAt(QPoint(area.center().x(), area.top()));
    QModelIndex last = indexAt(QPoint(area.center().x(), area.bottom()));
    // A point that hits no row widens the range to the end of the list, and the rectangle test
    // drops what is out of view. Three 82-pixel rows fill 246 of a 600-pixel viewport: the bottom
    // point hits nothing, so last becomes row 2.
    if (!first.isValid()) first = model_->index(0);
    if (!last.isValid()) last = model_->index(count - 1);
    for (int row = first.row(); row <= last.row(); ++row)
      if (visualRect(model_->index(row)).intersects(area)) rows.insert(row);
  }
  if (rows == shownRows_) return;
  const std::set<int> before = std::exchange(shownRows_, rows);
  rastercache::ThumbnailStore* store = model_->store();
  if (!store) return;
  // Going from rows 0 to 3 to rows 2 to 5 releases 0 and 1, then asks for 4 and 5; 2 and 3 are not
  // mentioned.
  for (const int row : before)
    if (!shownRows_.contains(row)) store->pageDisappeared(row);
  for (const int row : shownRows_)
    if (!before.contains(row)) store->pageAppeared(row);
}

void ThumbnailPageList::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  scheduleShownRowsUpdate();
}

void ThumbnailPageList::updateGeometries() {
  QListView::updateGeometries();
  scheduleShownRowsUpdate();
}

void ThumbnailPageList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  const int frame = frameWidth();
  header_->setGeometry(frame, frame, width() - 2 * frame, header_->sizeHint().height());
  scheduleShownRowsUpdate();
}

void ThumbnailPageList::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  scheduleShownRowsUpdate();
}

void ThumbnailPageList::hideEvent(QHideEvent* event) {
  QListView::hideEvent(event);
  // Not queued: when hide() sends this event isVisible() is already false, so the rows leave the
  // store at once.
  updateShownRows();
}

void ThumbnailPageList::scrollRequested() {
  if (!document_) return;
  const int row = document_->thumbnailScrollIndex();
  if (row < 0 || row >= model_->rowCount()) return;
  // Noted before the scroll, as a QPointer because the widget may be deleted before the timer
  // fires.
  const QPointer<QWidget> before = QApplication::focusWidget();
  scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
  // Scrolling the list never takes the keyboard from the editor.
  QTimer::singleShot(0, this, [before] {
    QWidget* now = QApplication::focusWidget();
    // Focus goes back only for a move from editor to strip; a move to another place stands.
    if (!before || !now || now == before) return;
    if (EditorPDFView::classifyFirstResponder(now) == EditorPDFView::ResponderClass::thumbnailStrip &&
        EditorPDFView::classifyFirstResponder(before) == EditorPDFView::ResponderClass::editor)
      before->setFocus(Qt::OtherFocusReason);
  });
}

// The upper half of a row means before it, the lower half after it. For row 3 at y 246 to 327 the
// centre is 286, so y 280 gives 3 and y 300 gives 4. Below the last row the result is the row
// count, one past the last index.
int ThumbnailPageList::dropDestination(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return point.y() < 0 ? 0 : model_->rowCount();
  const QRect rect = visualRect(index);
  return point.y() < rect.center().y() ? index.row() : index.row() + 1;
}

void ThumbnailPageList::dragEnterEvent(QDragEnterEvent* event) {
  if (model_->draggedPages(event->mimeData())) QListView::dragEnterEvent(event);
  else event->ignore();
}

void ThumbnailPageList::dragMoveEvent(QDragMoveEvent* event) {
  // Each move event carries its own accept state, so the test is repeated; the base call also
  // keeps the drop indicator and edge scrolling going.
  if (model_->draggedPages(event->mimeData())) QListView::dragMoveEvent(event);
  else event->ignore();
}

void ThumbnailPageList::dropEvent(QDropEvent* event) {
  const auto pages = model_->draggedPages(event->mimeData());

  if (!pages || !document_) {
    event->ignore();
    return;
  }
  // The drag's source then asks the model to remove the dragged rows, which it never does: the page tree's
  // change comes back as a reset.
  event->acceptProposedAction();
  // The base dropEvent is not called, so the drag state and the painted drop indicator are cleared
  // here.
  setState(QAbstractItemView::NoState);
  viewport()->update();
  movePages(*document_, *pages, dropDestination(event->position().toPoint()));
}

// Asked when a turn is chosen, not when the menu is built, so the tracker answers for the window
// active then. The result may be null.
ui::UndoManager* ThumbnailPageList::undoManagerForTurns() const {
  if (undoManager_) return undoManager_;
  return focusTracker_ ? focusTracker_->activeUndoManager() : nullptr;
}

QMenu* ThumbnailPageList::makeContextMenu(int page) {
  auto* menu = new QMenu(this);
  if (!document_) return menu;
  const bool assembly = allowsPageAssembly(*document_);
  const bool severalPages = document_->pdf()->pageCount() >= 2;
  // The actions hold this guarded pointer, since the document can go away while the menu is open.
  QPointer<document::PDFFileDocument> document = document_;
  QAction* left = menu->addAction(tr("Rotate Left"), this, [this, document, page] {
    if (document) rotatePage(*document, page, -90, undoManagerForTurns());
  });
  left->setEnabled(assembly);
  QAction* right = menu->addAction(tr("Rotate Right"), this, [this, document, page] {
    if (document) rotatePage(*document, page, +90, undoManagerForTurns());
  });
  right->setEnabled(assembly);
  menu->addSeparator();
  menu->addAction(tr("Extract This Page…"), this, [this, document, page] {
    if (document && bus_) extractPage(*document, page, *bus_);
  });
  QAction* remove = menu->addAction(themeIcon(QStringLiteral("edit-delete")), tr("Delete Page"), this,
                                    [document, page] {
                                      if (document) deletePage(*document, page);
                                    });
  remove->setEnabled(assembly && severalPages);
  return menu;
}

void ThumbnailPageList::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse's menu comes through the viewport, in its coordinates; the keyboard's is for the current row.
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  const QModelIndex index = keyboard ? currentIndex() : indexAt(event->pos());
  if (!index.isValid()) return;
  QMenu* menu = makeContextMenu(index.row());
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(keyboard ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos());
}

}  // namespace app
