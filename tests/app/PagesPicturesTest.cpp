// Pictures for a person to look at, in the build folder's "screenshots": the "Pages" menu open, the export
// sheet with protection on, and the print dialog. Run on a real X server (the xvfb label) they show what the
// desktop draws; offscreen they still check that nothing fails.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QToolButton>

#include "PagesTestSupport.h"
#include "support/QtTestChecks.h"
#include "app/ControlBar.h"
#include "app/ExportSheet.h"
#include "app/PagesMenu.h"

namespace {

void savePicture(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/../screenshots");
  QDir().mkpath(folder);
  const QString path = QDir(folder).absoluteFilePath(name + "-" + QGuiApplication::platformName() + ".png");
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The window with `over` drawn where it shows on screen (a menu or a sheet is a window of its own).
QImage windowWith(QWidget* window, QWidget* over, QPoint at) {
  QImage picture = window->grab().toImage();
  QPainter painter(&picture);
  painter.drawPixmap(at, over->grab());
  return picture;
}

struct ShownPages : apptest::PagesWindow {
  ShownPages() : apptest::PagesWindow(apptest::pagesPdf(4), "Sprawozdanie roczne.pdf") {
    if (!window) return;
    (void)QTest::qWaitForWindowExposed(window);
    QTest::qWait(300);  // the canvas draws its page in the background
  }
};

TEST(PagesPictures, PagesMenuOpen) {
  ShownPages w;
  ASSERT_NE(w.window, nullptr);
  QToolButton* button = w.window->controlBar()->pagesButton();
  QMenu* menu = button->menu();
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  QTRY_VERIFY(menu->isVisible());
  QTest::qWait(100);
  savePicture(windowWith(w.window, menu, w.window->mapFromGlobal(menu->pos())), "pages-menu");
  menu->close();
}

TEST(PagesPictures, ExportSheetWithProtectionOn) {
  ShownPages w;
  ASSERT_NE(w.window, nullptr);
  auto* pages = w.window->findChild<app::PagesMenu*>();
  QTest::keySequence(w.window, QKeySequence("Ctrl+Shift+E"));
  QTRY_VERIFY(pages->exportSheet() && pages->exportSheet()->isVisible());
  app::ExportSheet* sheet = pages->exportSheet();
  QTest::mouseClick(sheet->flattenBox(), Qt::LeftButton, {}, QPoint(6, 6));
  QTest::mouseClick(sheet->protectBox(), Qt::LeftButton, {}, QPoint(6, 6));
  QTest::keyClicks(sheet->userPasswordField(), "tajne");
  QTest::qWait(100);
  savePicture(sheet->grab().toImage(), "export-sheet");
  savePicture(windowWith(w.window, sheet, QPoint((w.window->width() - sheet->width()) / 2, 60)), "export-sheet-on-window");
  sheet->reject();
}

TEST(PagesPictures, PrintDialog) {
  ShownPages w;
  ASSERT_NE(w.window, nullptr);
  QTRY_VERIFY(w.window->hostWindow());
  QTest::keySequence(w.window, QKeySequence("Ctrl+P"));
  QPrintDialog* dialog = nullptr;
  QTRY_VERIFY((dialog = w.window->findChild<QPrintDialog*>()) && dialog->isVisible());
  // With its options out: copies, range, collation, paper and orientation.
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text().contains(QStringLiteral("Options"))) button->click();
  }
  QTest::qWait(200);
  savePicture(dialog->grab().toImage(), "print-dialog");
  dialog->reject();
}

}  // namespace
