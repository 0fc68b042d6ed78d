/*
 * Checks that a page gets a palette only when its colours are opaque, solid and few enough for a
 * one-byte index, and that the grey standing for an index survives being painted. The first test
 * records a page and lets the palette collector watch it being drawn. The second paints the 256
 * indices with a real draw device and reads the bytes back.
 */
#include <gtest/gtest.h>

#include "platform/gfx/AntialiasScope.h"
#include "platform/mupdf/Context.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/BandPage.h"
#include "raster/CoverageFixtures.h"
#include "raster/IndexedColourDevice.h"
#include "raster/PagePalette.h"

namespace raster::PageRasterizer {
namespace {

using rastertest::CoveragePage;

std::optional<PagePalette> paletteOf(const std::string& pdfBytes) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(pdfBytes);
  const std::optional<BandPage> page = recordBandPage(*snapshot.document->pdf, 1);
  EXPECT_TRUE(page);
  // The failure is already recorded, so a page that cannot be recorded does not pass for one that
  // rightly has no palette.
  if (!page) return std::nullopt;
  // The collector supplies the device and the callback draws the whole page into it; the infinite
  // rectangle keeps any part from being left out.
  return collectPagePalette([&](fz_device* device) {
    drawBandPage(device, fz_scale(16, -16), fz_infinite_rect, *page, nullptr);
  });
}

// The largest case that fits has 249 + 7 = 256 colours, indices 0 to 255; one more makes 257 and
// there must be no palette.
TEST(PagePaletteTest, OnlyPagesOfOpaqueSolidColoursHaveOne) {
  struct Case {
    std::string name;
    std::string pdf;
    std::optional<int> size;  // indices with paper white; nothing: no palette
  };
  const Case cases[] = {
      {"white", rastertest::coveragePagePdf(CoveragePage::white), 1},
      {"black text", rastertest::coveragePagePdf(CoveragePage::text), 2},
      {"black hairlines", rastertest::coveragePagePdf(CoveragePage::hairlines), 2},
      {"image", rastertest::coveragePagePdf(CoveragePage::image), std::nullopt},
      // A shading and a tiling pattern.
      {"far ink", rastertest::farInkPdf(), std::nullopt},
      // 100 squares, black, white (paper's index), grey, CMYK, stroke, clipped fill and text colours.
      {"100 colours", rastertest::manyColoursPdf(100), 100 + 7},
      {"249 colours fill the byte", rastertest::manyColoursPdf(249), 256},
      {"250 colours do not", rastertest::manyColoursPdf(250), std::nullopt},
      {"translucent fill", rastertest::manyColoursPdf(10, true), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PagePalette> palette = paletteOf(c.pdf);
    // Once this holds, a palette that exists also has an expected size, so *c.size below can be
    // read.
    ASSERT_EQ(palette.has_value(), c.size.has_value());
    if (!palette) continue;
    EXPECT_EQ(palette->size(), *c.size);
    // Index 0 is paper white, fully opaque.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(palette->samples()[i], 255);
  }
}

TEST(PagePaletteTest, EveryIndexPaintsAsItself) {
  // A draw device over one-byte grey samples must land each index exactly: the bands read them back as such.
  gfx::AntialiasScope aliased(9);
  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(
      mupdf::guarded([](fz_context* ctx) { return fz_new_pixmap(ctx, fz_device_gray(ctx), 256, 1, nullptr, 0); }));
  mupdf::guarded([&](fz_context* ctx) {
    // A new pixmap's samples are not initialised. After clearing, a pixel that was never painted
    // reads 0 and fails for each index but 0.
    fz_clear_pixmap(ctx, pixmap.get());
    fz_device* draw = fz_new_draw_device(ctx, fz_identity, pixmap.get());
    fz_path* square = fz_new_path(ctx);
    // One unit square, moved right by i, covers pixel i exactly, so no edge falls inside a pixel
    // and blends two greys.
    fz_rectto(ctx, square, 0, 0, 1, 1);
    for (int i = 0; i < 256; ++i) {
      const float grey = indexGrey(static_cast<std::uint8_t>(i));
      fz_fill_path(ctx, draw, square, 0, fz_translate(static_cast<float>(i), 0), fz_device_gray(ctx), &grey, 1,
                   fz_default_color_params);
    }
    fz_drop_path(ctx, square);
    // Closing completes the drawing and must come before the drop; the samples are read only after
    // both.
    fz_close_device(ctx, draw);
    fz_drop_device(ctx, draw);
  });
  const unsigned char* samples = fz_pixmap_samples(mupdf::context(), pixmap.get());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(samples[i], i);
}

}  // namespace
}  // namespace raster::PageRasterizer
