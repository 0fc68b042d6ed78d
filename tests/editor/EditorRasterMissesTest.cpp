// Raster misses turning into page requests, the interaction pause, the refresh when a raster arrives, and
// a page that keeps asking until it gets its raster.

#include <QScrollBar>
#include <QTest>

#include <thread>

#include "EditorFixture.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace editor::testing {
namespace {

using Result = rastercache::MatchedRasterCache::Lookup::Result;

class EditorMissesTest : public EditorTest {
 protected:
  raster::RasterScale::DeviceGrid grid(EditorPDFView& view, double scale) { return gridOf(view, *view.page(0), scale); }
  QString fulfilLine(const raster::RasterScale::DeviceGrid& g) {
    return QString("fulfill %1x%2 footprint").arg(g.pixelWidth).arg(g.pixelHeight);
  }
  static std::size_t count(const std::vector<QString>& lines, const QString& prefix) {
    return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }));
  }
  bool hit(EditorPDFView& view, const raster::RasterScale::DeviceGrid& g) {
    return cache->lookUpWholePage(view.page(0)->stableID(), g, pdf::Box::crop).result == Result::hit;
  }
};

TEST_F(EditorMissesTest, MissesOfOnePageBecomeOneRequestOfTheNewestGrid) {
  struct Row {
    const char* name;
    std::vector<double> scales;  // the grids missed in turn
    enum { threads, inTurn, settled } how;  // at once, one after the other, or the request running between
    std::vector<double> requested;
  };
  const Row rows[] = {
      {"one grid from two threads", {1, 1}, Row::threads, {1}},
      {"a second grid before the request replaces the first", {1, 2}, Row::inTurn, {2}},
      {"a second grid after the hand-over asks again", {1, 2}, Row::settled, {1, 2}},
      {"the same grid after the hand-over is being served", {1, 1}, Row::settled, {1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    renderer->held = true;  // the cache keeps serving what it was asked for
    LoggedLines log("fulfill ");
    auto view = makeView(open({{}}));
    const core::Uuid id = view->page(0)->stableID();
    if (row.how == Row::threads) {
      std::vector<std::thread> threads;
      for (double scale : row.scales)
        threads.emplace_back([&, g = grid(*view, scale)] { view->recordPendingMiss(id, g, pdf::Box::crop); });
      for (auto& thread : threads) thread.join();
    } else {
      for (double scale : row.scales) {
        view->recordPendingMiss(id, grid(*view, scale), pdf::Box::crop);
        if (row.how == Row::settled) settle();
      }
    }
    settle();
    const std::vector<QString> lines = log.lines();
    ASSERT_EQ(lines.size(), row.requested.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].startsWith(fulfilLine(grid(*view, row.requested[i])))) << lines[i].toStdString();
    const auto miss = view->pendingMiss(id);
    ASSERT_TRUE(miss);
    EXPECT_TRUE(miss->rendering);
    renderer->held = false;
    view.reset();
    settle();
  }
}

TEST_F(EditorMissesTest, APageNoLongerShownRequestsNothing) {
  LoggedLines log("fulfill ");
  auto view = makeView(open({{}}));
  const core::Uuid gone = core::Uuid::random();
  view->recordPendingMiss(gone, grid(*view, 1), pdf::Box::crop);
  settle();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(view->pendingMiss(gone));
}

TEST_F(EditorMissesTest, AReadyRasterRedrawsAndHandedOverMissesGoHalfASecondLater) {
  renderer->held = true;
  auto view = makeView(open({{}, {}}));
  view->show();  // the ready notice is listened to from the first show on
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  clock.advance(0.25);
  const core::Uuid first = view->page(0)->stableID();
  const core::Uuid second = view->page(1)->stableID();
  view->recordPendingMiss(first, grid(*view, 1), pdf::Box::crop);
  settleDrawing(*view);
  ASSERT_TRUE(view->pendingMiss(first)->rendering);

  // During a pause a ready notice does nothing.
  view->noteInteraction();
  view->recordPendingMiss(first, grid(*view, 1), pdf::Box::crop);
  emit cache->matchedRasterReady();
  clock.advance(0.25);  // the pause ends
  settleDrawing(*view);
  ASSERT_TRUE(view->pendingMiss(first)->rendering);

  emit cache->matchedRasterReady();
  settleDrawing(*view);  // the redisplay's own misses are handed over too
  view->recordPendingMiss(second, grid(*view, 1), pdf::Box::crop);  // not handed over yet
  clock.advance(0.49);
  EXPECT_TRUE(view->pendingMiss(first));
  clock.advance(0.02);
  EXPECT_FALSE(view->pendingMiss(first)) << "handed over, so forgotten";
  EXPECT_TRUE(view->pendingMiss(second)) << "not handed over, so kept";
  renderer->held = false;
}

TEST_F(EditorMissesTest, ScrollingPausesMatchedRastersUntilAFifthOfASecondAfterTheLastStep) {
  auto view = makeView(open({{600, 3000}}), {300, 300});
  view->fitToWindow = false;
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->setScaleFactor(1);
  clock.advance(1);
  settle();
  ASSERT_FALSE(view->suppressingMatchedRaster());
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 200);
  bar->setValue(100);
  EXPECT_TRUE(view->suppressingMatchedRaster());
  clock.advance(0.15);
  bar->setValue(150);
  clock.advance(0.15);
  EXPECT_TRUE(view->suppressingMatchedRaster()) << "each step restarts the pause";
  clock.advance(0.06);
  EXPECT_FALSE(view->suppressingMatchedRaster());
  // A horizontal scroll that leaves the page's visible part as it was does not pause.
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value());
  EXPECT_FALSE(view->suppressingMatchedRaster());
}

TEST_F(EditorMissesTest, APageLeftOnAStandInIsAskedForAgainAfterAPauseCancelledItsRequest) {
  auto view = makeView(open({{}}));
  auto page = view->page(0);
  const auto g = grid(*view, 1);
  renderer->held = true;
  draw(*view, *page, 1);
  settle();
  ASSERT_TRUE(view->pendingMiss(page->stableID())->rendering);
  ASSERT_TRUE(waitUntil([&] { return renderer->calls == 1; }));
  view->noteInteraction();  // scrolled before the raster came: the request is cancelled
  renderer->held = false;
  clock.advance(0.25);  // the pause ends
  settle();
  EXPECT_FALSE(hit(*view, g));
  draw(*view, *page, 1);  // misses again, and asks again
  settle();
  ASSERT_TRUE(waitUntil([&] { return hit(*view, g); }));
  EXPECT_EQ(draw(*view, *page, 1).pixel(150, 100), kRasterRed);
}

}  // namespace
}  // namespace editor::testing
