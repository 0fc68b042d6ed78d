// Pictures of the window for a person to look at, written to the build folder's "screenshots": a window with
// and without the markup controls, its View menu open, and a locked file under its cover. Run on a real X
// server (the xvfb label) they show what the desktop draws; offscreen they still check that nothing fails.

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include "support/QtTestChecks.h"

#include "AppFixtures.h"
#include "app/AppSettings.h"
#include "app/DocumentWindow.h"

namespace {

QString screenshotPath(const QString& name) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/../screenshots");
  QDir().mkpath(folder);
  return QDir(folder).absoluteFilePath(name + "-" + QGuiApplication::platformName() + ".png");
}

void save(const QImage& image, const QString& name) {
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(screenshotPath(name))) << screenshotPath(name).toStdString();
}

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

}  // namespace
