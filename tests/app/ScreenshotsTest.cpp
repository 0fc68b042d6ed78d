// Pictures of the window for a person to look at, written to the build folder's "screenshots": a window with
// and without the markup controls, its View menu open, and a locked file under its cover. Run on a real X
// server (the xvfb label) they show what the desktop draws; offscreen they still check that nothing fails.

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QSplitterHandle>

#include "support/QtTestChecks.h"

#include "AppFixtures.h"
#include "DrivenEditor.h"
#include "app/AppSettings.h"
#include "app/DocumentWindow.h"
#include "app/ThumbnailSplit.h"

namespace {

const auto save = &apptest::saveScreenshot;

app::DocumentWindow* shownWindow(apptest::Application& application, const QString& path) {
  app::DocumentWindow* window = apptest::openWindow(application, path);
  if (!window) return nullptr;
  apptest::activate(window);
  (void)QTest::qWaitForWindowExposed(window);
  QTest::qWait(300);  // the canvas draws its page in the background
  return window;
}

TEST(Screenshots, WindowWithAndWithoutMarkupControls) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = shownWindow(application, apptest::writeFile(dir, "Sprawozdanie.pdf", apptest::pagesPdf(3)));
  ASSERT_NE(window, nullptr);
  save(window->grab().toImage(), "window");
  app::settings::setValue(app::settings::showMarkupControls, true);
  QTest::qWait(50);
  save(window->grab().toImage(), "window-markup-controls");
}

TEST(Screenshots, ViewMenuOpen) {
  apptest::Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  apptest::activate(window);
  QMenu* view = nullptr;
  for (QAction* action : window->menuBar()->actions()) {
    if (action->text() == "&View") view = action->menu();
  }
  ASSERT_NE(view, nullptr);
  window->menuBar()->setActiveAction(view->menuAction());
  QTRY_VERIFY(view->isVisible());
  QTest::qWait(100);
  // The window with the open menu drawn where it shows.
  QImage picture = window->grab().toImage();
  {
    QPainter painter(&picture);
    const qreal ratio = picture.devicePixelRatio();
    painter.drawPixmap(window->mapFromGlobal(view->pos()) * ratio / ratio, view->grab());
  }
  save(picture, "view-menu");
  view->close();
}

TEST(Screenshots, LockedFileUnderItsCover) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = shownWindow(
      application, apptest::writeFile(dir, "Zamknięty.pdf", apptest::encrypted(apptest::pagesPdf(2), "hasło", "owner")));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->passwordCover()->isVisible());
  save(window->grab().toImage(), "locked");
}

const QString corpusPage = QStringLiteral(RAVAVIDIR_CORPUS_DIR "/files/gen-lo-comments.pdf");

TEST(Screenshots, CorpusPageOnTheCanvasAtFitAndAtTwiceItsSize) {
  if (!QFile::exists(corpusPage)) GTEST_SKIP() << "corpus missing";
  apptest::Application application;
  app::DocumentWindow* window = shownWindow(application, corpusPage);
  ASSERT_NE(window, nullptr);
  QTest::qWait(700);
  save(window->grab().toImage(), "canvas-fit");

  // The editor as the canvas controller drives it at 200 %.
  QFile file(corpusPage);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  apptest::DrivenEditor editor(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                               app::PageZoom::custom(2.0), QSize(900, 700));
  editor::EditorPDFView& view = editor.view;
  view.show();
  (void)QTest::qWaitForWindowExposed(&view);
  QTest::qWait(300);
  EXPECT_DOUBLE_EQ(view.scaleFactor(), 2.0);
  // The zoom keeps the page's middle in view, which is blank; its top left shows the text.
  view.horizontalScrollBar()->setValue(0);
  view.verticalScrollBar()->setValue(0);
  QTest::qWait(1000);
  save(view.grab().toImage(), "canvas-200");
}

TEST(Screenshots, ThumbnailColumnDraggedHiddenAndShownAgain) {
  apptest::Application application;
  testsupport::TempDir dir;
  app::DocumentWindow* window = shownWindow(application, apptest::writeFile(dir, "Kolumna.pdf", apptest::pagesPdf(4)));
  ASSERT_NE(window, nullptr);
  app::ThumbnailSplit* split = window->thumbnailSplit();
  QTRY_VERIFY(split->didApplyInitialWidth());
  QSplitterHandle* handle = split->handle(1);
  const QPoint grab = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grab);
  QTest::mouseMove(handle, grab + QPoint(60, 0));
  QTest::mouseMove(handle, handle->mapFromGlobal(split->mapToGlobal(QPoint(380 + grab.x(), grab.y()))));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(split->mapToGlobal(QPoint(380 + grab.x(), grab.y()))));
  EXPECT_EQ(split->sidebar()->width(), 380);
  QTest::qWait(200);
  save(window->grab().toImage(), "column-dragged");
  window->setShowThumbnails(false);
  QTest::qWait(200);
  save(window->grab().toImage(), "column-hidden");
  window->setShowThumbnails(true);
  QTest::qWait(200);
  EXPECT_EQ(split->sidebar()->width(), 380);
  save(window->grab().toImage(), "column-shown-again");
}

}  // namespace
