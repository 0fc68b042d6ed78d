// The editor view over the real cache and matched rasteriser, on a generated annotated three-page file:
// a page is drawn the plain way first, and once its raster is stored, exactly as that raster.

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

#include "EditorFixture.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "raster/VisibleDeviceRaster.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {
namespace {

using Result = rastercache::MatchedRasterCache::Lookup::Result;

class EditorMatchedRasterTest : public EditorTest, public ::testing::WithParamInterface<double> {
 protected:
  EditorMatchedRasterTest() { useMatchedRasteriser(); }

  // The raster of the grid the cache holds, once it holds one.
  std::optional<raster::RasterImage> waitForRaster(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid) {
    std::optional<raster::RasterImage> found;
    waitUntil([&] {
      const auto lookup = cache->lookUpWholePage(page, grid, pdf::Box::crop);
      if (lookup.result == Result::hit) found = lookup.images.front();
      return found.has_value();
    });
    return found;
  }
};

// Pixels of a drawing and a raster that differ, counted; the raster is in screen order.
int differingPixels(const QImage& drawn, const raster::RasterImage& raster) {
  const QImage expected = raster.image().convertToFormat(QImage::Format_RGB32);
  const QImage actual = drawn.convertToFormat(QImage::Format_RGB32);
  if (expected.size() != actual.size()) return -1;
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) ++differing;
  return differing;
}

TEST_P(EditorMatchedRasterTest, EveryPageIsDrawnPlainFirstThenExactlyAsItsRaster) {
  const double ratio = GetParam();
  auto document = open({{300, 400}, {300, 400}, {300, 400}});
  auto view = makeView(document, {320, 420});
  const double pixelScale = view->scaleFactor() * ratio;
  for (int index = 0; index < view->pageCount(); ++index) {
    SCOPED_TRACE(index);
    view->goToPage(index);
    view->publishDrawState();
    auto page = view->page(index);
    const auto grid = gridOf(*view, *page, pixelScale);

    const QImage plain = draw(*view, *page, pixelScale);
    ASSERT_TRUE(view->pendingMiss(page->stableID()));
    settle();
    const std::optional<raster::RasterImage> raster = waitForRaster(page->stableID(), grid);
    ASSERT_TRUE(raster);
    const QImage matched = draw(*view, *page, pixelScale);
    EXPECT_EQ(differingPixels(matched, *raster), 0);
    // The raster shows the page: its bar and its annotation are where the plain drawing has them.
    EXPECT_EQ(qGray(matched.pixel(int(30 * pixelScale), matched.height() / 2)), 0);
    const QPoint square(int(125 * pixelScale), matched.height() - int(125 * pixelScale));
    // The matched colours go through the print colour round trip: yellow stays yellow, not the same yellow.
    EXPECT_EQ(qBlue(plain.pixel(square)), 0);
    EXPECT_LT(qBlue(matched.pixel(square)), 64);
    EXPECT_GT(qRed(matched.pixel(square)), 200);
  }
}

INSTANTIATE_TEST_SUITE_P(PixelRatios, EditorMatchedRasterTest, ::testing::Values(1.0, 1.5, 2.0));

}  // namespace
}  // namespace editor::testing

namespace editor::testing {
namespace {

class EditorLargePageTest : public EditorTest {
 protected:
  EditorLargePageTest() { useMatchedRasteriser(); }
};

TEST_F(EditorLargePageTest, APageOverSixMillionPixelsIsDrawnFromItsVisibleCellsOnly) {
  // 1,600 x 2,000 points at 2 pixels a point: 12.8 million pixels, one whole backing of the page view.
  auto document = open({{1600, 2000}});
  auto view = makeView(document, {400, 300});
  view->fitToWindow = false;
  view->setScaleFactor(2);
  view->publishDrawState();
  auto page = view->page(0);
  const auto grid = gridOf(*view, *page, 2);
  ASSERT_FALSE(rastercache::MatchedRasterCache::isWholePage(int(grid.pixelWidth), int(grid.pixelHeight)));

  std::optional<gfx::Rect> part;
  draw(*view, *page, 2, &part);
  EXPECT_FALSE(part) << "nothing cached: the plain drawing covers the whole page";
  settle();
  const gfx::Rect visible = *view->visiblePageRect(view->pageBounds(*page), *page);
  const auto cells = raster::VisibleDeviceRaster::pieces(grid, view->pageBounds(*page), visible);
  ASSERT_FALSE(cells.empty());
  ASSERT_TRUE(waitUntil([&] {
    return cache->lookUpCells(page->stableID(), grid, pdf::Box::crop, cells).result ==
           rastercache::MatchedRasterCache::Lookup::Result::hit;
  }));

  const QImage drawn = draw(*view, *page, 2, &part).convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(part);
  const auto found = cache->lookUpCells(page->stableID(), grid, pdf::Box::crop, cells);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    // Device space here is y up from the image's bottom edge.
    const gfx::Rect& device = cells[i].deviceRect;
    const QImage cell = found.images[i].image().convertToFormat(QImage::Format_RGB32);
    const int top = drawn.height() - int(device.maxY());
    int differing = 0;
    for (int y = 0; y < cell.height(); y += 7)
      for (int x = 0; x < cell.width(); x += 7)
        if (drawn.pixel(int(device.x) + x, top + y) != cell.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(part->intersection(cells[i].renderBounds));
  }
  // The cells cover what shows; the page's foot is left blank, and said to be.
  EXPECT_LT(part->minY(), visible.minY() + 1);
  EXPECT_GT(part->minY(), 100);
  EXPECT_EQ(drawn.pixel(int(40 * 2), drawn.height() - 20), 0xffffffffu);
}

TEST_F(EditorLargePageTest, ScrollingALargePageNeverShowsItBlank) {
  auto document = open({{1600, 2000}});
  auto view = makeView(document, {400, 300});
  view->fitToWindow = false;
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->setScaleFactor(2);
  auto page = view->page(0);
  const auto settleDrawing = [&] {
    for (int round = 0; round < 4; ++round) {
      clock.advance(0.3);  // pauses end, handed-over misses go
      settle();
      waitUntil([&] { return !view->isDrawing() && !cache->running && cache->high.empty(); });
    }
  };
  settleDrawing();
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    // Checked before the pause ends: what shows then is what the scroll itself brought.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 700);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !view->isDrawing(); }));
    const QImage shown = view->viewport()->grab().toImage();
    // The bar runs down the whole page: every row of it that shows is dark.
    int blank = 0, rows = 0;
    for (int y = 0; y < shown.height(); y += 5) {
      const QPointF at = view->pageToView(gfx::Point{40, 0}, *page);
      const QPointF inView(at.x(), y);
      const gfx::Point onPage = view->viewToPage(inView, *page);
      if (onPage.y < 25 || onPage.y > 1955) continue;
      ++rows;
      if (qGray(shown.pixel(int(inView.x() * shown.devicePixelRatio()), int(y * shown.devicePixelRatio()))) > 128) ++blank;
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(blank, 0);
    settleDrawing();
  }
}

}  // namespace
}  // namespace editor::testing

namespace editor::testing {
namespace {

// The centres of the runs of ink (anything not white: hairlines are drawn grey) along one row, in pixels.
std::vector<double> darkRunCentres(const QImage& image, int row) {
  std::vector<double> centres;
  int start = -1;
  for (int x = 0; x <= image.width(); ++x) {
    const bool dark = x < image.width() && qGray(image.pixel(x, row)) < 250;
    if (dark && start < 0) start = x;
    if (!dark && start >= 0) {
      centres.push_back((start + x - 1) / 2.0);
      start = -1;
    }
  }
  return centres;
}

class EditorHairlineTest : public EditorTest {
 protected:
  EditorHairlineTest() { useMatchedRasteriser(); }
};

TEST_F(EditorHairlineTest, AHairlineGridLandsWithinOneDevicePixelOfThePlainDrawing) {
  std::string lines = "0 G 0 w\n";
  for (int x = 13; x < 290; x += 23) lines += std::to_string(x) + ".3 5 m " + std::to_string(x) + ".3 395 l S\n";
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(lines.size()) + " >>\nstream\n" + lines + "endstream",
  });
  auto document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  for (const double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    auto view = makeView(document);
    auto page = view->page(0);
    view->acrobatMatchedRendering = false;
    view->publishDrawState();
    const QImage plain = draw(*view, *page, scale);
    view->acrobatMatchedRendering = true;
    view->publishDrawState();
    draw(*view, *page, scale);
    settle();
    const auto grid = gridOf(*view, *page, scale);
    ASSERT_TRUE(waitUntil([&] {
      return cache->lookUpWholePage(page->stableID(), grid, pdf::Box::crop).result ==
             rastercache::MatchedRasterCache::Lookup::Result::hit;
    }));
    const QImage matched = draw(*view, *page, scale);
    const int row = plain.height() / 2;
    const std::vector<double> expected = darkRunCentres(plain, row);
    const std::vector<double> actual = darkRunCentres(matched, row);
    ASSERT_EQ(expected.size(), 13u);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_LE(std::abs(actual[i] - expected[i]), 1.0) << i;
    view.reset();
    cache->purgeAll();
    settle();
  }
}

}  // namespace
}  // namespace editor::testing
