#include <gtest/gtest.h>

#include <QPainter>

#include "RasterFixtures.h"
#include "raster/RasterScale.h"

namespace {

using rastertest::Rgba8;
using raster::RasterScale::DeviceGrid;

const gfx::Rect page{0, 0, 61.7, 41.3};
const QRgb background = qRgb(128, 128, 128);

// A one-pixel checkerboard with a red pixel where the page's top-left corner goes.
Rgba8 checker(int x, int y) {
  if (x == 0 && y == 0) return {255, 0, 0, 255};
  return (x + y) % 2 ? Rgba8{0, 0, 0, 255} : Rgba8{255, 255, 255, 255};
}

struct Drawn {
  QImage target;
  DeviceGrid grid;
};

// Draws the page's raster onto a device of the given pixel ratio, the page at `scale` view units per point with
// its top-left corner at `origin` (view units). Upright pages have y up, as PDF pages do; the others y down.
Drawn drawPage(double scale, double pixelRatio, QPointF origin, bool upright) {
  Drawn drawn;
  drawn.target = QImage(320, 240, QImage::Format_ARGB32_Premultiplied);
  drawn.target.fill(background);
  drawn.target.setDevicePixelRatio(pixelRatio);
  QPainter painter(&drawn.target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);  // smoothing asked for by the page's other drawing
  if (upright) {
    painter.translate(origin.x(), origin.y() + scale * page.height);
    painter.scale(scale, -scale);
  } else {
    painter.translate(origin.x(), origin.y());
    painter.scale(scale, scale);
  }
  const std::optional<DeviceGrid> grid =
      raster::RasterScale::deviceGrid(page, raster::RasterScale::userToDeviceTransform(painter));
  EXPECT_TRUE(grid.has_value());
  if (!grid) return drawn;
  drawn.grid = *grid;
  const QTransform before = painter.worldTransform();
  const QPainter::RenderHints hintsBefore = painter.renderHints();
  const raster::RasterImage raster =
      rastertest::makeRaster(static_cast<int>(grid->pixelWidth), static_cast<int>(grid->pixelHeight), checker);
  raster::RasterScale::drawDeviceAligned(raster, *grid, painter);
  EXPECT_EQ(painter.worldTransform(), before);  // the painter's state is as it was
  EXPECT_TRUE(painter.renderHints() == hintsBefore);
  return drawn;
}

// Counts device pixels that differ from what a one-to-one blit gives: the raster's pixel inside the grid (its
// first row at the page's top), the background outside.
int misplacedPixels(const Drawn& drawn) {
  const gfx::Rect device = drawn.grid.deviceRect;
  const int left = static_cast<int>(device.x), top = static_cast<int>(device.y);
  const int width = static_cast<int>(device.width), height = static_cast<int>(device.height);
  int wrong = 0;
  for (int y = 0; y < drawn.target.height(); ++y) {
    for (int x = 0; x < drawn.target.width(); ++x) {
      QRgb expected = background;
      if (x >= left && x < left + width && y >= top && y < top + height) {
        const int row = drawn.grid.flipY ? y - top : top + height - 1 - y;
        const Rgba8 c = checker(x - left, row);
        expected = qRgba(c.r, c.g, c.b, c.a);
      }
      if (drawn.target.pixel(x, y) != expected) ++wrong;
    }
  }
  return wrong;
}

TEST(DeviceAlignedDrawingTest, EveryDevicePixelIsTheRastersPixel) {
  for (const double scale : {0.5, 1.0, 1.5, 2.0}) {
    for (const double pixelRatio : {1.0, 2.0}) {
      for (const QPointF origin : {QPointF(10, 7), QPointF(10.3, 7.6)}) {
        const Drawn drawn = drawPage(scale, pixelRatio, origin, true);
        EXPECT_TRUE(drawn.grid.flipY);
        EXPECT_DOUBLE_EQ(drawn.grid.pixelsPerPoint, scale * pixelRatio);
        EXPECT_EQ(misplacedPixels(drawn), 0) << "scale " << scale << ", pixel ratio " << pixelRatio
                                             << ", origin " << origin.x() << ", " << origin.y();
      }
    }
  }
  // A fractional device origin shows in the grid's phase; the raster still lands on whole pixels.
  const Drawn fractional = drawPage(1.5, 2, {10.3, 7.6}, true);
  EXPECT_EQ(fractional.grid.phaseX, 600);
  EXPECT_EQ(fractional.grid.deviceRect.x, 20);
  // One case for a person to look at, eight times enlarged.
  const QImage enlarged = fractional.target.copy(0, 0, 120, 80).scaled(960, 640);
  ASSERT_TRUE(enlarged.save(RAVAVIDIR_TEST_TMP "/device-aligned-checkerboard.png"));
}

TEST(DeviceAlignedDrawingTest, PagesWhoseYAxisIsNotFlippedAreDrawnTopRowAtTheBottom) {
  for (const double pixelRatio : {1.0, 2.0}) {
    const Drawn drawn = drawPage(1.5, pixelRatio, {10.3, 7.6}, false);
    EXPECT_FALSE(drawn.grid.flipY);
    EXPECT_EQ(misplacedPixels(drawn), 0) << "pixel ratio " << pixelRatio;
  }
}

TEST(DeviceAlignedDrawingTest, ARasterOfAnotherSizeDrawsNothing) {
  QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
  target.fill(background);
  QPainter painter(&target);
  const DeviceGrid grid = *raster::RasterScale::deviceGrid(page, {2, 0, 0, -2, 5, 100});
  const auto w = static_cast<int>(grid.pixelWidth), h = static_cast<int>(grid.pixelHeight);
  raster::RasterScale::drawDeviceAligned(rastertest::makeRaster(w - 1, h, checker), grid, painter);
  raster::RasterScale::drawDeviceAligned(rastertest::makeRaster(w, h + 1, checker), grid, painter);
  raster::RasterScale::drawDeviceAligned(raster::RasterImage(), grid, painter);
  painter.end();
  QImage untouched(200, 200, QImage::Format_ARGB32_Premultiplied);
  untouched.fill(background);
  EXPECT_EQ(target, untouched);
}

}  // namespace
