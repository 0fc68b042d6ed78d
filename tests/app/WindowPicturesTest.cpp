// Pictures of the window as a user sees it: a form drawn from its matched raster, the same form drawn the
// plain way during a scroll pause, and a turned page. Written to the test folder ("window-pictures") so
// that they can be looked at; run under a real X server (xvfb-run, QT_QPA_PLATFORM=xcb) for the real thing.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "AppFixtures.h"

#include "editor/EditorPDFView.h"
#include "platform/pdf/Page.h"
#include "rastercache/MatchedRasterCache.h"
#include "support/TestSupport.h"

namespace {

// Runs the event loop until the view has placed its page images and the cache has nothing left to render.
void settle(editor::EditorPDFView& view) {
  QElapsedTimer timer;
  timer.start();
  const auto& cache = view.rasterCache();
  int quiet = 0;
  while (timer.elapsed() < 20000 && quiet < 20) {
    QTest::qWait(25);
    quiet = (!view.isDrawing() && !cache.running && cache.high.empty() && !view.suppressingMatchedRaster())
                ? quiet + 1
                : 0;
  }
}

QString picturePath(const char* name) {
  const QString folder = QString(RAVAVIDIR_TEST_TMP) + "/window-pictures";
  QDir().mkpath(folder);
  return folder + "/" + name;
}

bool matchedHit(editor::EditorPDFView& view) {
  auto page = view.currentPage();
  const double scale = view.scaleFactor() * view.backingScaleFactor();
  const auto grid = raster::RasterScale::deviceGrid(view.pageBounds(*page), gfx::Affine{scale, 0, 0, scale, 0, 0});
  return grid && view.rasterCache().lookUpWholePage(page->stableID(), *grid, pdf::Box::crop).result ==
                     rastercache::MatchedRasterCache::Lookup::Result::hit;
}

TEST(WindowPictures, AFormMatchedAndDuringAPauseAndATurnedPage) {
  RAV_REQUIRE_CORPUS();
  apptest::Application application;
  app::DocumentWindow* window =
      apptest::openWindow(application, QString::fromStdString(testsupport::corpusFile("gen-lo-form.pdf")));
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  editor::EditorPDFView& view = *window->canvas();
  settle(view);
  if (view.acrobatMatchedRendering) {
    EXPECT_TRUE(matchedHit(view));
  }
  EXPECT_TRUE(window->grab().save(picturePath("lo-form-matched.png")));

  // A pause that goes on: the page is drawn the plain way.
  QTimer scrolling;
  QObject::connect(&scrolling, &QTimer::timeout, &view, [&] { view.noteInteraction(); });
  scrolling.start(50);
  view.noteInteraction();
  view.redisplayCurrentPage();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 3000 && (view.isDrawing() || timer.elapsed() < 500)) QTest::qWait(25);
  EXPECT_TRUE(window->grab().save(picturePath("lo-form-plain-during-pause.png")));
  scrolling.stop();

  app::DocumentWindow* turned =
      apptest::openWindow(application, QString::fromStdString(testsupport::corpusFile("gen-rl-pages-rotated.pdf")));
  ASSERT_NE(turned, nullptr);
  turned->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(turned));
  editor::EditorPDFView& turnedView = *turned->canvas();
  turnedView.goToPage(1);
  ASSERT_EQ(turnedView.currentPage()->rotation(), 90);
  settle(turnedView);
  EXPECT_TRUE(turned->grab().save(picturePath("rotated-90.png")));
}

}  // namespace
