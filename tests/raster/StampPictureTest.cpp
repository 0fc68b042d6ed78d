// Stamps laid over MuPDF's own drawing of the page: every stamp's ink must sit on the glyph MuPDF drew.
// The picture is written to the build's test-tmp folder for a look by eye (raster-stamps.png).
#include <gtest/gtest.h>

#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Reader.h"
#include "raster/ContentText.h"
#include "raster/GlyphPassFixtures.h"
#include "raster/PageFixture.h"

namespace raster::UnhintedCoverage {
namespace {

TEST(StampPicture, StampsCoverTheGlyphsMuPdfDraws) {
  rastertest::OnePage page;
  page.pageEntries = "/MediaBox [0 0 200 120] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>";
  page.objects = {rastertest::streamObject(
      "BT /F1 14 Tf 10 90 Td (ABAB A) Tj 0 -25 Td 2 Tc 70 Tz (BABA) Tj ET "
      "q 1 0 0 1 20 10 cm BT /F1 18 Tf 0 10 Td [(A) -300 (B) 200 (A)] TJ ET Q")};
  const auto font = rastertest::squareTriangleFontObjects(5);
  page.objects.insert(page.objects.end(), font.begin(), font.end());
  auto reader = rastertest::openOnePage(page);
  ASSERT_TRUE(reader);

  constexpr double kScale = 4;
  const int width = int(200 * kScale), height = int(120 * kScale);
  const auto list = stamps(contentText(*reader, 0).view(), pageFaces(*reader, 0), rastertest::renderAt(kScale, {0, 0, 200, 120}));
  ASSERT_EQ(list.size(), 12u);

  gfx::Pixmap pixmap = gfx::Pixmap::opaque(width, height, gfx::Rgba::white(), gfx::PixelOrder::rgba);
  {
    auto context = gfx::Context::forPixmap(pixmap, kScale);
    context.drawDisplayList(reader->recordContents(0));
    context.finish();
  }
  const QImage drawn = pixmap.image().copy();
  for (const Stamp& stamp : list) {
    const gfx::Rect box = *stamp.path().controlBounds();
    // The square's middle and a point low in the triangle's middle are inside either outline.
    const double y = box.minY() + box.height * (stamp.glyph == rastertest::kSquareGlyph ? 0.5 : 0.25);
    const QColor at = drawn.pixelColor(int(box.midX() * kScale), int(height - y * kScale));
    EXPECT_LT(at.lightness(), 60) << "stamp at " << box.midX() << ", " << y << " lies off the drawn glyph";
  }

  {
    auto context = gfx::Context::forPixmap(pixmap, kScale);
    context.setFillColor(gfx::Rgba{1, 0, 0, 0.5});
    for (const Stamp& stamp : list) context.fillPath(stamp.path());
    context.finish();
  }
  EXPECT_TRUE(pixmap.image().save(QString(RAVAVIDIR_TEST_TMP) + "/raster-stamps.png"));
}

}  // namespace
}  // namespace raster::UnhintedCoverage
