// A page too large to render whole is rendered as strips of its strip plan. Away from the page's edges (where
// the frame and margin repairs are decided per render) and from a strip's own edges (where a band or pass sees
// less of its neighbourhood), a strip must show exactly the pixels the whole page shows on the same device rows.
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cmath>

#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterScale.h"
#include "raster/VisibleDeviceRaster.h"

namespace raster::PageRasterizer {
namespace {

using RasterScale::DeviceGrid;
using VisibleDeviceRaster::Piece;

// Pixels inside a strip's edges that may differ from the whole page.
constexpr int kStripInset = 16;
// Pixels from a page edge, at 2 pixels per point, within which frame and margin repairs differ per render.
constexpr double kPageEdgeReach = 76;

RasterImage rendered(const RasterPageSnapshot& snapshot, const gfx::Rect& rect, std::int64_t width,
                     std::int64_t height, double pixelsPerPoint, std::int64_t edges) {
  RenderRequest request;
  request.renderRect = rect;
  request.pixelWidth = width;
  request.pixelHeight = height;
  request.dpi = pixelsPerPoint * 72;
  request.edges = edges;
  CancelFlag cancel;
  std::optional<RasterImage> image = renderTile(snapshot, request, cancel);
  EXPECT_TRUE(image);
  return image.value_or(RasterImage{});
}

void save(const RasterImage& image, const QString& name) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/tiles");
  QDir().mkpath(folder);
  image.image().save(folder + "/" + name + ".png");
}

TEST(TileRender, StripsShowTheWholePageAwayFromEdges) {
  struct Case {
    const char* name;
    double scale;
    gfx::Point origin;  // the page's device origin: a fraction of a pixel gives the grid a phase
  };
  // Each grid is more than the strip budget: its plan cuts the page into strips.
  const Case cases[] = {{"4 pixels a point", 4, {0, 0}}, {"phase 250, 500", 4, {30.25, 20.5}}};
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::textPagePdf(2500));
  const gfx::Rect page = snapshot.bounds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Page space to device space with the first device row at the page's top, as on screen.
    const gfx::Affine toDevice{c.scale, 0, 0, -c.scale, c.origin.x, c.origin.y + page.maxY() * c.scale};
    const std::optional<DeviceGrid> grid = RasterScale::deviceGrid(page, toDevice);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->flipY);
    const RasterImage whole = rendered(snapshot, grid->renderBounds, grid->pixelWidth, grid->pixelHeight,
                                       grid->pixelsPerPoint, 15);
    ASSERT_FALSE(whole.isNull());
    const int reach = static_cast<int>(std::ceil(kPageEdgeReach * c.scale / 2));

    // The whole visible page (full-width strips, two at this size) and a window in its middle (a strip that
    // touches no side).
    const gfx::Rect visibleParts[] = {page.insetBy(24, 24), gfx::Rect{page.minX() + 150, page.minY() + 120, 200, 500}};
    int strips = 0;  // per case
    std::int64_t compared = 0;
    for (const gfx::Rect& visible : visibleParts) {
      const std::vector<Piece> plan = VisibleDeviceRaster::pieces(*grid, page, visible);
      ASSERT_FALSE(plan.empty());
      for (const Piece& piece : plan) {
        SCOPED_TRACE(testing::Message() << "strip at " << piece.tileX << "," << piece.tileY << " of "
                                        << piece.pixelWidth << "x" << piece.pixelHeight);
        const RasterImage strip = rendered(snapshot, piece.renderBounds, piece.pixelWidth, piece.pixelHeight,
                                           grid->pixelsPerPoint, piece.edges.rawValue);
        ASSERT_EQ(strip.width(), piece.pixelWidth);
        ASSERT_EQ(strip.height(), piece.pixelHeight);
        save(strip, QStringLiteral("%1-%2-%3").arg(grid->phaseX).arg(piece.tileX).arg(piece.tileY));
        ++strips;
        int differing = 0;
        for (int y = kStripInset; y < strip.height() - kStripInset; ++y) {
          const std::int64_t row = piece.tileY + y;
          if (row < reach || row >= grid->pixelHeight - reach) continue;
          for (int x = kStripInset; x < strip.width() - kStripInset; ++x) {
            const std::int64_t column = piece.tileX + x;
            if (column < reach || column >= grid->pixelWidth - reach) continue;
            const std::uint8_t* ours = strip.bytes().data() + y * strip.bytesPerRow() + x * 4;
            const std::uint8_t* theirs = whole.bytes().data() + row * whole.bytesPerRow() + column * 4;
            ++compared;
            if (!std::equal(ours, ours + 4, theirs) && differing++ < 5) {
              ADD_FAILURE() << "pixel " << column << "," << row << ": " << int(ours[0]) << " against "
                            << int(theirs[0]);
            }
          }
        }
        EXPECT_EQ(differing, 0);
      }
    }
    EXPECT_GE(strips, 3);
    EXPECT_GT(compared, 1'000'000);
  }
}

}  // namespace
}  // namespace raster::PageRasterizer
