// The thumbnail list on its own: rows and the store, selecting, the context menu's page commands and their
// permission, turning with its undo, dragging, the placeholder, and scroll requests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "AppFixtures.h"
#include "ThumbnailListFixture.h"
#include "app/CommandNames.h"
#include "app/ThumbnailListModel.h"
#include "app/ThumbnailPageActions.h"
#include "app/ThumbnailRowDelegate.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/ThumbnailStore.h"

namespace {

using apptest::ThumbnailListWindow;

// A drag of `data` entering the list's viewport at `point` and dropped there, as the desktop delivers them.
// Whether the drop was taken.
std::pair<bool, Qt::DropAction> dropOn(app::ThumbnailPageList& list, QPointF point, const QMimeData* data) {
  // The events go straight to the viewport, so no real drag loop or pointer is needed. The result
  // is true only if both the enter and the drop were accepted; the action is the one the list left
  // on the drop event.
  QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, data, Qt::LeftButton, {});
  QApplication::sendEvent(list.viewport(), &enter);
  QDropEvent drop(point, Qt::MoveAction, data, Qt::LeftButton, {});
  QApplication::sendEvent(list.viewport(), &drop);
  return {enter.isAccepted() && drop.isAccepted(), drop.dropAction()};
}

// The pages of the document, as the page objects they were at the start.
std::vector<std::shared_ptr<pdf::Page>> pageObjects(pdf::Document& document) {
  // Holding shared pointers keeps a page alive after it leaves the document, so its address can't
  // be taken by another page and comparing pointers stays meaningful.
  std::vector<std::shared_ptr<pdf::Page>> pages;
  for (int i = 0; i < document.pageCount(); ++i) pages.push_back(document.page(i));
  return pages;
}

// Where each page of `before` is now.
std::vector<int> orderOf(pdf::Document& document, const std::vector<std::shared_ptr<pdf::Page>>& before) {
  std::vector<int> now;
  for (int i = 0; i < document.pageCount(); ++i) {
    const auto page = document.page(i);
    // Gives the old index of the page now at position i. {3, 0, 1, 2, 4} means that the page once
    // at 3 is now first. A page that isn't in `before` gets before.size().
    now.push_back(static_cast<int>(std::find(before.begin(), before.end(), page) - before.begin()));
  }
  return now;
}

// Several rounds, because handling one event can post another that the next round has to deliver.
void runTurns() {
  for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
}

// After each change, be it scrolling, resizing, hiding, removing a page or deleting the list, the
// store's visible set must equal the rows really shown. A row left behind would have the store
// treat a page as shown when it isn't.
TEST(ThumbnailPageList, RowsFollowThePagesAndTellTheStoreWhatIsShown) {
  ThumbnailListWindow view(apptest::pagesPdf(40));
  ASSERT_EQ(view.list->model()->rowCount(), 40);
  EXPECT_EQ(view.list->header()->text(), "Pages");
  rastercache::ThumbnailStore* store = view.list->pageModel()->store();
  ASSERT_NE(store, nullptr) << "the application's store, reached from the document";
  ASSERT_FALSE(view.list->shownRows().empty());
  EXPECT_EQ(*view.list->shownRows().begin(), 0);
  // An upper bound well below the 40 pages: the list reports the rows in view, not all the rows it
  // has.
  EXPECT_LT(view.list->shownRows().size(), 8u);
  EXPECT_EQ(store->visible, view.list->shownRows());
  ASSERT_TRUE(view.waitForThumbnails());

  view.list->verticalScrollBar()->setValue(view.list->verticalScrollBar()->maximum());
  runTurns();
  EXPECT_EQ(*view.list->shownRows().rbegin(), 39);
  EXPECT_EQ(store->visible, view.list->shownRows()) << "the rows that left told the store";

  view.window.resize(200, 700);
  runTurns();
  EXPECT_EQ(store->visible, view.list->shownRows());
  EXPECT_GT(view.list->shownRows().size(), 6u);

  // A hidden window shows no row, so the set must empty, and it must fill again on show without
  // any scrolling.
  view.window.hide();
  runTurns();
  EXPECT_TRUE(store->visible.empty());
  view.window.show();
  runTurns();
  EXPECT_FALSE(store->visible.empty());

  // A page gone: the reset drops its row, and the store hears the row left.
  view.document->pdf()->removePage(39);
  // The page was taken out of the PDF directly, so the list learns of it through this call.
  view.document->documentDidChange();
  runTurns();
  EXPECT_EQ(view.list->model()->rowCount(), 39);
  EXPECT_FALSE(store->visible.contains(39));
  EXPECT_EQ(store->visible, view.list->shownRows());

  // The document keeps the store alive after the list is gone, so the set can still be read.
  // Deleting the widget also takes it out of its parent, and the window won't delete it again.
  delete view.list;
  view.list = nullptr;
  EXPECT_TRUE(store->visible.empty());
}

TEST(ThumbnailPageList, SelectingRowsSelectsPagesAndShowsTheLowest) {
  ThumbnailListWindow view(apptest::pagesPdf(10), 1000);
  editor::EditorPDFView::thumbnailStripFocused = false;
  const std::uint64_t navigation = view.document->navigationGeneration();
  QTest::mouseClick(view.list->viewport(), Qt::LeftButton, {}, view.rowCentre(5));
  // Control adds row 2 to the selection that holds row 5. The document selects both and makes the
  // lower index, 2, its current page.
  QTest::mouseClick(view.list->viewport(), Qt::LeftButton, Qt::ControlModifier, view.rowCentre(2));
  EXPECT_EQ(view.document->selectedPageIndices(), (std::set<int>{2, 5}));
  EXPECT_EQ(view.document->currentPageIndex(), 2);
  EXPECT_GT(view.document->navigationGeneration(), navigation);
  EXPECT_TRUE(editor::EditorPDFView::thumbnailStripFocused);

  // The document's own navigation comes back as the rows' selection without calling it again.
  view.document->goToPage(7, true);
  // Going to page 7 replaces the two selected rows by one. The selection must not be sent back to
  // the document as a new choice of pages.
  EXPECT_EQ(view.list->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(view.list->selectionModel()->selectedIndexes().front().row(), 7);
  EXPECT_EQ(view.document->selectedPageIndices(), std::set<int>{7});

  // Taking the last row out of the selection leaves the document's page selected.
  QTest::mouseClick(view.list->viewport(), Qt::LeftButton, Qt::ControlModifier, view.rowCentre(7));
  EXPECT_EQ(view.document->selectedPageIndices(), std::set<int>{7});
  ASSERT_EQ(view.list->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(view.list->selectionModel()->selectedIndexes().front().row(), 7);
  editor::EditorPDFView::thumbnailStripFocused = false;
}

// `deleted` is an index before the deletion, `selectedAfter` one after it. Deleting 4 of ten
// selects 4 again, which is the page that was at 5; deleting 9 leaves indices 0 to 8, so the
// selection falls back to 8.
struct DeleteCase {
  const char* name;
  int pages;
  int deleted;
  int beeps;
  int pagesAfter;
  int selectedAfter;
};

TEST(ThumbnailPageList, DeletePageSelectsTheNearestPage) {
  const DeleteCase cases[] = {
      {"the last of ten", 10, 9, 0, 9, 8},
      {"the first of ten", 10, 0, 0, 9, 0},
      {"one in the middle", 10, 4, 0, 9, 4},
      {"the only page", 1, 0, 1, 1, 0},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbnailListWindow view(apptest::pagesPdf(c.pages));
    const auto before = pageObjects(*view.document->pdf());
    QAction* remove = view.menuAction(c.deleted, "Delete Page");
    ASSERT_NE(remove, nullptr);
    // A document must keep one page, so the command is offered from two pages up.
    EXPECT_EQ(remove->isEnabled(), c.pages >= 2);
    // Invoked anyway, as a stale menu would.
    app::deletePage(*view.document, c.deleted);
    runTurns();
    // Refusing to delete the only page gives one beep and leaves the document unedited, with its
    // page still selected.
    EXPECT_EQ(view.beeps, c.beeps);
    EXPECT_EQ(view.document->pdf()->pageCount(), c.pagesAfter);
    EXPECT_EQ(view.document->selectedPageIndices(), std::set<int>{c.selectedAfter});
    EXPECT_EQ(view.document->currentPageIndex(), c.selectedAfter);
    EXPECT_EQ(view.document->isEdited(), c.beeps == 0);
    EXPECT_EQ(view.list->model()->rowCount(), c.pagesAfter);
    ASSERT_EQ(view.list->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view.list->selectionModel()->selectedIndexes().front().row(), c.selectedAfter);
    if (c.beeps == 0) {
      // The selected page is one of the page objects from the start, so deleting doesn't rebuild
      // or copy the pages that stay.
      EXPECT_EQ(std::count(before.begin(), before.end(), view.document->pdf()->page(c.selectedAfter)), 1);
    }
    EXPECT_FALSE(view.undo.canUndo()) << "deleting has no undo";
  }
}

// The order and the exact titles are part of what is tested, separators included as "-".
TEST(ThumbnailPageList, TheContextMenuInItsOrder) {
  ThumbnailListWindow view(apptest::pagesPdf(3));
  std::unique_ptr<QMenu> menu(view.list->makeContextMenu(1));
  QStringList titles;
  for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(titles, (QStringList{"Rotate Left", "Rotate Right", "-", "Extract This Page…", "Delete Page"}));
  for (QAction* action : menu->actions()) EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();

  // "Extract This Page…" selects exactly that page and asks the window with the document.
  QStringList posted;
  QObject* object = nullptr;
  QObject::connect(&view.bus, &ui::CommandBus::posted, [&](const QString& name, const QVariant& value) {
    posted << name;
    // The command carries its document as a QObject pointer, which is how the receiver knows which
    // document to extract from.
    object = value.value<QObject*>();
  });
  view.menuAction(1, "Extract This Page…")->trigger();
  // Comparing the whole list also shows that the command was posted once and nothing else with it.
  EXPECT_EQ(posted, QStringList{app::command::extractPages});
  EXPECT_EQ(object, view.document.get());
  EXPECT_EQ(view.document->selectedPageIndices(), std::set<int>{1});
}

// The file opens without asking for a password and still forbids page assembly; both are asserted
// first, since the checks below would mean nothing otherwise.
TEST(ThumbnailPageList, WithoutAssemblyPermissionOnlyExtractionWorks) {
  const std::string restricted = apptest::encrypted(apptest::pagesPdf(4), "", "właściciel", {"--assemble=n"});
  // An empty result means that the encrypted file couldn't be made, so the test is skipped and not
  // failed.
  if (restricted.empty()) GTEST_SKIP() << "qpdf missing";
  ThumbnailListWindow view(restricted);
  ASSERT_FALSE(view.document->isLocked());
  ASSERT_FALSE(app::allowsPageAssembly(*view.document));
  const auto before = pageObjects(*view.document->pdf());
  for (const char* title : {"Rotate Left", "Rotate Right", "Delete Page"}) {
    QAction* action = view.menuAction(2, title);
    ASSERT_NE(action, nullptr) << title;
    EXPECT_FALSE(action->isEnabled()) << title;
  }
  EXPECT_TRUE(view.menuAction(2, "Extract This Page…")->isEnabled());

  // Invoked anyway: nothing, not even a beep.
  app::rotatePage(*view.document, 2, 90, &view.undo);
  // The page functions check the permission themselves, so a disabled menu item isn't the only
  // thing that stops them. Unlike deleting the only page, this refusal is silent.
  app::deletePage(*view.document, 2);
  EXPECT_EQ(view.beeps, 0);
  EXPECT_EQ(view.document->pdf()->page(2)->rotation(), 0);
  EXPECT_FALSE(view.undo.canUndo());

  // A drag of rows changes nothing.
  std::unique_ptr<QMimeData> dragged(view.list->model()->mimeData({view.list->model()->index(0, 0)}));
  // 20 pixels below the centre of row 3 is a place where a permitted drop would move page 0 to the
  // end. The order has to stay 0, 1, 2, 3.
  dropOn(*view.list, QPointF(view.rowCentre(3)) + QPointF(0, 20), dragged.get());
  runTurns();
  EXPECT_EQ(orderOf(*view.document->pdf(), before), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(view.document->pdf()->pageCount(), 4);
  EXPECT_FALSE(view.document->isEdited());

  int extracts = 0;
  // Adds 1 for each command with this name and 0 for any other.
  QObject::connect(&view.bus, &ui::CommandBus::posted, [&](const QString& name) { extracts += name == app::command::extractPages; });
  view.menuAction(2, "Extract This Page…")->trigger();
  EXPECT_EQ(extracts, 1);
}

// Rotations stay within 0 to 270: 270 + 90 wraps to 0, and 0 - 90 wraps to 270.
struct TurnCase {
  const char* name;
  int start;
  const char* item;
  int turned;
};

TEST(ThumbnailPageList, TurningAPageAndUndoingIt) {
  const TurnCase cases[] = {
      {"270 right gives 0", 270, "Rotate Right", 0},
      {"0 left gives 270", 0, "Rotate Left", 270},
      {"90 right gives 180", 90, "Rotate Right", 180},
      {"180 left gives 90", 180, "Rotate Left", 90},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbnailListWindow view(apptest::pagesPdf(3));
    pdf::Page& page = *view.document->pdf()->page(1);
    page.setRotation(c.start);
    view.menuAction(1, c.item)->trigger();
    EXPECT_EQ(page.rotation(), c.turned);
    // The neighbouring page is still at 0, so the turn reached just the row whose menu was used.
    EXPECT_EQ(view.document->pdf()->page(0)->rotation(), 0);
    EXPECT_TRUE(view.document->isEdited());
    runTurns();
    ASSERT_TRUE(view.undo.canUndo());
    EXPECT_EQ(view.undo.undoMenuItemTitle(), "Undo") << "the step has no name";
    view.undo.undo();
    // Undo brings back the angle from before the turn, whatever it was, not simply 0.
    EXPECT_EQ(page.rotation(), c.start);
    EXPECT_FALSE(view.undo.canRedo()) << "undoing a turn leaves nothing to redo";
  }
}

// The undo has to remember the page and not its index. Here page 3 is turned and then moved to the
// front, so index 3 now holds the page that was at 2. An undo by index would reach that page and
// leave the turned one at 90.
TEST(ThumbnailPageList, TheUndoOfATurnFollowsItsPage) {
  ThumbnailListWindow view(apptest::pagesPdf(5));
  pdf::Document& pdf = *view.document->pdf();
  const auto before = pageObjects(pdf);
  view.menuAction(3, "Rotate Right")->trigger();
  runTurns();
  // The turned page moves to the front; the page now at its old index is another one.
  app::movePages(*view.document, {3}, 0);
  runTurns();
  ASSERT_EQ(orderOf(pdf, before), (std::vector<int>{3, 0, 1, 2, 4}));
  view.undo.undo();
  EXPECT_EQ(before[3]->rotation(), 0);
  // Checks each page, so an undo that turned some other page as well would show up.
  for (int i = 0; i < pdf.pageCount(); ++i) EXPECT_EQ(pdf.page(i)->rotation(), 0) << i;

  // Turned, then deleted: the undo finds nothing to turn.
  view.menuAction(2, "Rotate Left")->trigger();
  runTurns();
  // Held here so that the rotation can still be read after the page has left the document.
  // Rotating left from 0 made it 270, and that is what must remain.
  const std::shared_ptr<pdf::Page> turned = pdf.page(2);
  app::deletePage(*view.document, 2);
  runTurns();
  view.undo.undo();
  EXPECT_EQ(turned->rotation(), 270) << "a page no longer in the document is left alone";
  for (int i = 0; i < pdf.pageCount(); ++i) EXPECT_EQ(pdf.page(i)->rotation(), 0) << i;
}

// `row` and `lowerHalf` say where the pointer is; the half decides whether the page goes above or
// below that row. `order` lists the old indices in their new places.
struct DropCase {
  const char* name;
  std::vector<int> dragged;
  int row;
  bool lowerHalf;
  std::vector<int> order;
};

TEST(ThumbnailPageList, ADropMovesTheFirstDraggedPage) {
  // Dropping page 1 above row 4 puts it between the old pages 3 and 4, giving 0, 2, 3, 1, 4, 5.
  // With rows 1 to 3 dragged, page 1 alone moves behind page 5 and the other two stay. A page
  // dropped on its own upper half doesn't move.
  const DropCase cases[] = {
      {"one row down, dropped above row 4", {1}, 4, false, {0, 2, 3, 1, 4, 5}},
      {"one row up, dropped below row 0", {4}, 0, true, {0, 4, 1, 2, 3, 5}},
      {"three rows move only the first", {1, 2, 3}, 5, true, {0, 2, 3, 4, 5, 1}},
      {"onto itself", {2}, 2, false, {0, 1, 2, 3, 4, 5}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbnailListWindow view(apptest::pagesPdf(6), 800);
    const auto before = pageObjects(*view.document->pdf());
    QModelIndexList rows;
    for (const int row : c.dragged) rows << view.list->model()->index(row, 0);
    std::unique_ptr<QMimeData> dragged(view.list->model()->mimeData(rows));
    const QRect target = view.list->visualRect(view.list->model()->index(c.row, 0));
    // Five pixels inside the row's edge lies clearly in the wanted half and still within the row
    // itself.
    const QPointF point(target.center().x(), c.lowerHalf ? target.bottom() - 5 : target.top() + 5);
    EXPECT_TRUE(dropOn(*view.list, point, dragged.get()).first);
    // What a drag source does after a move: the model keeps its rows.
    EXPECT_FALSE(view.list->model()->removeRows(c.dragged.front(), 1));
    runTurns();
    EXPECT_EQ(orderOf(*view.document->pdf(), before), c.order);
    EXPECT_EQ(view.list->model()->rowCount(), 6);
  }
}

// Both documents have four pages and the dragged index exists in both, so the list can refuse only
// by telling which document the drag came from.
TEST(ThumbnailPageList, ADropFromAnotherDocumentIsRefused) {
  ThumbnailListWindow view(apptest::pagesPdf(4));
  ThumbnailListWindow other(apptest::pagesPdf(4));
  std::unique_ptr<QMimeData> dragged(other.list->model()->mimeData({other.list->model()->index(0, 0)}));
  EXPECT_FALSE(dropOn(*view.list, QPointF(view.rowCentre(2)), dragged.get()).first);
  EXPECT_FALSE(view.document->isEdited());
}

// The delegate's picture of one row, for a page with or without its image.
QImage paintedRow(const app::ThumbnailPageList& list, int row) {
  QStyleOptionViewItem option;
  option.initFrom(list.viewport());
  option.rect = QRect(0, 0, 200, 82);
  option.state &= ~QStyle::State_Selected;
  QImage image(200, 82, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  list.itemDelegate()->paint(&painter, option, list.model()->index(row, 0));
  return image;
}

TEST(ThumbnailPageList, APlaceholderShowsUntilTheStorePublishes) {
  ThumbnailListWindow view(apptest::pagesPdf(30));
  rastercache::ThumbnailStore* store = view.list->pageModel()->store();
  ASSERT_NE(store, nullptr);
  const int row = 20;  // never shown, so never rendered
  ASSERT_FALSE(store->visible.contains(row));
  // Taken from the same 200 by 82 rectangle that paintedRow() uses, so `inside` is the centre of
  // the frame in that picture.
  const QRectF frame = app::ThumbnailRowDelegate::frameRect(QRect(0, 0, 200, 82));
  const QPoint inside = frame.center().toPoint();
  const QImage placeholder = paintedRow(*view.list, row);
  const QRgb light = placeholder.pixel(inside);
  EXPECT_LT(qGray(light), 255) << "the placeholder is tinted";
  EXPECT_GT(qGray(light), 220) << "... lightly";

  int changed = 0;
  QObject::connect(view.list->model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& first, const QModelIndex& last) {
                     // Adds 1 when the reported range includes row 20. Several signals covering
                     // it, or one for the wrong rows, would both be seen.
                     changed += first.row() <= row && row <= last.row();
                   });
  // Higher than wide, and narrower in proportion than the frame, so the height is what limits the
  // fit.
  QImage page(100, 155, QImage::Format_RGB32);
  page.fill(QColor(200, 0, 0));
  store->images[row] = page;
  // Image changes are passed on for visible rows, so row 20 is listed just for the length of the
  // signal. The connection is direct, so the count has been made before the row is taken out
  // again.
  store->visible.insert(row);
  emit store->changed();
  store->visible.erase(row);
  EXPECT_EQ(changed, 1) << "the shown rows hear of a stored image";
  const QImage shown = paintedRow(*view.list, row);
  EXPECT_EQ(QColor(shown.pixel(inside)), QColor(200, 0, 0));
  // The image is fitted into the frame, its sides kept: a page narrower than the frame leaves it white
  // beside.
  const QRectF fitted = app::ThumbnailRowDelegate::imageRect(frame, page);
  // The image takes the full height of the frame, and its width follows from its own proportions.
  EXPECT_NEAR(fitted.height(), frame.height(), 0.01);
  EXPECT_LT(fitted.width(), frame.width());
}

TEST(ThumbnailPageList, TheCurrentPageIsSemiboldWithTheEye) {
  ThumbnailListWindow view(apptest::pagesPdf(3));
  view.document->goToPage(1, true);
  const QImage current = paintedRow(*view.list, 1);
  const QImage other = paintedRow(*view.list, 2);
  // The eye sits at the row's right end, on the current page's row only.
  const QRect eye(200 - app::ThumbnailRowDelegate::kSideInset - 16, 41 - 8, 16, 16);
  // Finds the darkest pixel of the area, edges included. 255 means that the whole area is white,
  // so nothing at all was drawn there.
  const auto darkest = [](const QImage& image, const QRect& area) {
    int least = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    return least;
  };
  // Both rows are painted unselected, so the difference comes from the current page and not from a
  // selection highlight.
  EXPECT_LT(darkest(current, eye), 200);
  EXPECT_EQ(darkest(other, eye), 255);
}

TEST(ThumbnailPageList, AScrollRequestCentresItsRow) {
  ThumbnailListWindow view(apptest::pagesPdf(300));
  view.document->goToPage(150, true);
  runTurns();
  const QRect row = view.list->visualRect(view.list->model()->index(150, 0));
  // Two pixels of tolerance, as halving the heights of the row and the viewport rounds to whole
  // pixels.
  EXPECT_NEAR(row.center().y(), view.list->viewport()->rect().center().y(), 2);
  EXPECT_TRUE(view.list->shownRows().contains(150));
  // A visible page reported by the editor scrolls the list too.
  view.document->applyVisiblePage(3);
  runTurns();
  // For a page reported as visible it is enough that the row is shown; its place in the list isn't
  // checked.
  EXPECT_TRUE(view.list->shownRows().contains(3));
}

}  // namespace
