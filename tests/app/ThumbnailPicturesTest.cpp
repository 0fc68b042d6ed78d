// Pictures for a person to look at, written to the build folder's "screenshots": the thumbnail list with
// drawn thumbnails, a placeholder, the current page's eye and a selection of two rows; its context menu
// open; and the signature pad with strokes. Run on a real X server (the xvfb label) they show what the
// desktop draws; offscreen they still check that nothing fails.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "ThumbnailListFixture.h"
#include "app/SignatureDrawView.h"
#include "app/SignaturePad.h"
#include "app/ThumbnailListModel.h"
#include "rastercache/ThumbnailStore.h"

namespace {

const auto save = &apptest::saveScreenshot;

TEST(ThumbnailPictures, TheListItsPlaceholderSelectionAndMenu) {
  apptest::ThumbnailListWindow view(apptest::pagesPdf(12), 560, apptest::ThumbnailListWindow::Editor::beside);
  apptest::activate(&view.window);
  view.document->goToPage(1, true);
  view.document->applyThumbnailSelection({1, 3});
  ASSERT_TRUE(view.waitForThumbnails());
  // One row as it looks before its thumbnail is drawn.
  rastercache::ThumbnailStore* store = view.list->pageModel()->store();
  store->images.erase(4);
  view.list->viewport()->update();
  QTest::qWait(100);
  save(view.window.grab().toImage(), "thumbnail-list");

  const QPoint row = view.rowCentre(2);
  QContextMenuEvent open(QContextMenuEvent::Mouse, row, view.list->viewport()->mapToGlobal(row));
  QApplication::sendEvent(view.list->viewport(), &open);
  QTest::qWait(200);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  // The screen shows the menu over the list where a grab of either alone would not.
  const QRect area = view.window.frameGeometry().united(menu->frameGeometry());
  save(view.window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
       "thumbnail-context-menu");
  menu->close();
}

TEST(ThumbnailPictures, TheSignaturePadWithStrokes) {
  apptest::FreshSettings settings;
  app::SignaturePad pad({});
  pad.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
  const std::vector<std::vector<QPoint>> strokes = {
      {{40, 120}, {60, 60}, {80, 40}, {95, 70}, {90, 130}, {110, 100}, {130, 95}},
      {{140, 110}, {160, 80}, {175, 115}, {200, 70}, {215, 120}, {240, 90}, {300, 100}},
      {{60, 150}, {200, 148}, {330, 152}},
  };
  for (const auto& stroke : strokes) {
    QTest::mousePress(pad.drawView(), Qt::LeftButton, {}, stroke.front());
    for (const QPoint& point : stroke) QTest::mouseMove(pad.drawView(), point);
    QTest::mouseRelease(pad.drawView(), Qt::LeftButton, {}, stroke.back());
  }
  QTest::qWait(50);
  save(pad.grab().toImage(), "signature-pad");
  EXPECT_TRUE(pad.saveButton()->isEnabled());
}

}  // namespace
