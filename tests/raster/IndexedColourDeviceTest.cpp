// The indexed-colour device writing fills of lines straight into its samples leaves the same samples as the
// same calls through MuPDF's draw device: fills outside clips and under them, curves, both rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/IndexedDrawingFixture.h"
#include "raster/PagePalette.h"

namespace {

using raster::PageRasterizer::PagePalette;

const float kRed[3] = {1, 0, 0};
const float kBlue[3] = {0, 0, 1};

PagePalette twoColours() {
  PagePalette palette;
  const std::uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
  palette.add(fz_device_rgb(mupdf::context()), kRed, fz_default_color_params, red);
  palette.add(fz_device_rgb(mupdf::context()), kBlue, fz_default_color_params, blue);
  return palette;
}

mupdf::PathRef polygon(std::initializer_list<fz_point> points, bool curved = false) {
  mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
  mupdf::guarded([&](fz_context* ctx) {
    bool first = true;
    for (const fz_point& p : points) {
      if (first)
        fz_moveto(ctx, path.get(), p.x, p.y);
      else if (curved)
        fz_curveto(ctx, path.get(), p.x + 3, p.y - 2, p.x - 1, p.y + 4, p.x, p.y);
      else
        fz_lineto(ctx, path.get(), p.x, p.y);
      first = false;
    }
    fz_closepath(ctx, path.get());
  });
  return path;
}

// Draws a fixed scene through the indexed device into a fresh window of one-byte samples at sample row 40;
// `direct`: the device may write fills of lines into the samples itself.
std::vector<std::uint8_t> drawScene(const PagePalette& palette, bool direct) {
  const fz_irect window{0, 40, 64, 88};
  const std::size_t stride = 64;
  std::vector<std::uint8_t> samples(stride * 48, 0);
  const rastertest::IndexedDrawing drawing(samples.data(), stride, window, palette, direct);
  const mupdf::PathRef star = polygon({{10, 42}, {30, 86}, {2, 55}, {40, 55}, {8, 86}});
  const mupdf::PathRef clip = polygon({{20, 30}, {60, 50}, {35, 95}});
  const mupdf::PathRef band = polygon({{0, 60.5f}, {64, 62}, {64, 70.25f}, {0, 69}});
  const mupdf::PathRef blob = polygon({{45, 45}, {60, 60}, {50, 80}}, true);
  mupdf::guarded([&](fz_context* ctx) {
    fz_device* d = drawing.device();
    fz_colorspace* rgb = fz_device_rgb(ctx);
    fz_fill_path(ctx, d, star.get(), 0, fz_identity, rgb, kRed, 1, fz_default_color_params);
    fz_fill_path(ctx, d, star.get(), 1, fz_translate(20, 0), rgb, kBlue, 1, fz_default_color_params);
    fz_clip_path(ctx, d, clip.get(), 0, fz_identity, fz_infinite_rect);
    fz_fill_path(ctx, d, band.get(), 0, fz_identity, rgb, kBlue, 1, fz_default_color_params);
    fz_pop_clip(ctx, d);
    fz_fill_path(ctx, d, band.get(), 0, fz_translate(0, 12), rgb, kRed, 1, fz_default_color_params);
    fz_fill_path(ctx, d, blob.get(), 0, fz_identity, rgb, kBlue, 1, fz_default_color_params);
    fz_close_device(ctx, d);
  });
  EXPECT_FALSE(drawing.missed());
  return samples;
}

TEST(IndexedColourDevice, DirectFillsLeaveTheSamplesTheDrawDeviceLeaves) {
  const PagePalette palette = twoColours();
  const std::vector<std::uint8_t> through = drawScene(palette, false);
  const std::vector<std::uint8_t> direct = drawScene(palette, true);
  EXPECT_EQ(direct, through);
  // The scene does paint both colours, and the clip held the band to it.
  EXPECT_NE(std::count(through.begin(), through.end(), 1), 0);
  EXPECT_NE(std::count(through.begin(), through.end(), 2), 0);
}

}  // namespace
