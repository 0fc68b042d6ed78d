// Opaque glyph fills that the relay hands the indexed device as lines, with no path between, leave the samples
// the same fills leave when they go as paths of the lines the relay cut, and when MuPDF cuts their curves
// itself: random text in fonts with curves at random sizes, slants and
// turns, across the edges of windows at band positions, in groups of many glyphs, some of them so far off that
// the filler declines them, and under a clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/IndexedColourDevice.h"
#include "raster/IndexedDrawingFixture.h"
#include "raster/PagePalette.h"

namespace {

using raster::PageRasterizer::PagePalette;

const float kInk[3] = {0.2f, 0.1f, 0.6f};

PagePalette inkPalette() {
  PagePalette palette;
  const std::uint8_t ink[4] = {51, 25, 153, 255};
  palette.add(fz_device_rgb(mupdf::context()), kInk, fz_default_color_params, ink);
  return palette;
}

struct Scene {
  mupdf::TextRef text;
  fz_matrix ctm = fz_identity;
  fz_irect window{};
  bool culled = false;  // glyphs outside the window dropped, as bands drop them
  bool clipped = false;  // the fill made under a clip
};

// `glyphs` glyphs on a few baselines, in text space (y up), each its own size, slant and turn; a few far off.
Scene randomScene(std::uint32_t seed, fz_font* font) {
  std::mt19937 random(seed);
  const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Scene scene;
  scene.text = mupdf::TextRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_text(ctx); }));
  const std::string letters = "aBgQ@&%S8eMwxyz(){}O0s";
  const int glyphs = pick(1, 160);  // over two groups of the relay's at most
  const float scale = uniform(0.5f, 8);
  scene.ctm = {scale, 0, 0, -scale, uniform(-20, 20), uniform(200, 1400)};
  const int top = pick(0, 4) * 128;
  scene.window = {0, top, pick(40, 600), top + pick(1, 128)};
  scene.culled = pick(0, 1) == 1;
  scene.clipped = pick(0, 5) == 0;
  // Text space covering the window, and a little beyond.
  const fz_rect area = fz_transform_rect(fz_rect_from_irect(scene.window), fz_invert_matrix(scene.ctm));
  mupdf::guarded([&](fz_context* ctx) {
    for (int i = 0; i < glyphs; ++i) {
      const float size = pick(0, 9) == 0 ? uniform(20, 80) : uniform(2, 14);
      fz_matrix trm = fz_scale(size, size);
      if (pick(0, 3) == 0) trm = fz_concat(trm, fz_matrix{1, 0, uniform(-0.4f, 0.4f), 1, 0, 0});
      if (pick(0, 3) == 0) trm = fz_concat(trm, fz_rotate(uniform(0, 360)));
      const bool farOff = pick(0, 40) == 0;
      trm.e = farOff ? uniform(3e6f, 5e6f) / scale : uniform(area.x0 - size, area.x1 + size);
      trm.f = uniform(area.y0 - size, area.y1 + size);
      const int ucs = letters[static_cast<std::size_t>(pick(0, static_cast<int>(letters.size()) - 1))];
      fz_show_glyph(ctx, scene.text.get(), font, trm, fz_encode_character(ctx, font, ucs), ucs, 0, 0,
                    FZ_BIDI_LTR, FZ_LANG_UNSET);
    }
  });
  return scene;
}

// The scene's window of samples before the fill: noise of paper and a few indices.
std::vector<std::uint8_t> noiseFor(const Scene& scene, std::uint32_t seed) {
  const fz_irect& w = scene.window;
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(w.x1 - w.x0) * static_cast<std::size_t>(w.y1 - w.y0));
  std::mt19937 noise(seed);
  for (std::uint8_t& s : samples) s = static_cast<std::uint8_t>(noise() % 3);
  return samples;
}

enum class Road {
  curves,  // the relay passes the outlines' curves on, for MuPDF's draw device to cut and fill
  paths,   // the relay cuts them into lines, passed on as paths
  lines,   // the relay cuts them and hands the lines to the indexed device
};

// The scene's fill through a relay over the indexed device into a window of samples that start as noise.
std::vector<std::uint8_t> drawScene(const Scene& scene, const PagePalette& palette, Road road, std::uint32_t seed) {
  const fz_irect& window = scene.window;
  const std::size_t stride = static_cast<std::size_t>(window.x1 - window.x0);
  std::vector<std::uint8_t> samples = noiseFor(scene, seed);
  const rastertest::IndexedDrawing drawing(samples.data(), stride, window, palette, true);
  gfx::RelayOptions options;
  options.text = gfx::RelayOptions::Text::outline;
  if (scene.culled) options.cull = fz_rect_from_irect(window);
  if (road != Road::curves) options.drawWindow = fz_rect_from_irect(window);
  if (road == Road::lines) options.lineFill = raster::PageRasterizer::directLineFill(drawing.device());
  mupdf::DeviceRef relay = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return gfx::newRelayDevice(ctx, drawing.device(), options); }));
  mupdf::PathRef clip = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
  mupdf::guarded([&](fz_context* ctx) {
    fz_moveto(ctx, clip.get(), 0, static_cast<float>(window.y0));
    fz_lineto(ctx, clip.get(), static_cast<float>(window.x1), static_cast<float>(window.y1));
    fz_lineto(ctx, clip.get(), 0, static_cast<float>(window.y1));
    fz_closepath(ctx, clip.get());
    if (scene.clipped) fz_clip_path(ctx, relay.get(), clip.get(), 0, fz_identity, fz_infinite_rect);
    fz_fill_text(ctx, relay.get(), scene.text.get(), scene.ctm, fz_device_rgb(ctx), kInk, 1, fz_default_color_params);
    if (scene.clipped) fz_pop_clip(ctx, relay.get());
    fz_close_device(ctx, relay.get());
  });
  EXPECT_FALSE(drawing.missed());
  return samples;
}

TEST(GlyphLineFill, SamplesAsTheGlyphsCurvesAndPathsLeaveThem) {
  const PagePalette palette = inkPalette();
  for (const char* fontName : {"Times-Roman", "Helvetica-BoldOblique"}) {
    const mupdf::FontRef font = mupdf::FontRef::adopt(
        mupdf::guarded([&](fz_context* ctx) { return fz_new_base14_font(ctx, fontName); }));
    int inked = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
      const Scene scene = randomScene(seed, font.get());
      const std::vector<std::uint8_t> asCurves = drawScene(scene, palette, Road::curves, seed);
      const std::vector<std::uint8_t> asPaths = drawScene(scene, palette, Road::paths, seed);
      const std::vector<std::uint8_t> asLines = drawScene(scene, palette, Road::lines, seed);
      ASSERT_EQ(asPaths, asCurves) << fontName << " seed " << seed;
      ASSERT_EQ(asLines, asPaths) << fontName << " seed " << seed;
      inked += asPaths != noiseFor(scene, seed);
    }
    EXPECT_GT(inked, 150) << fontName;  // the glyphs do reach the windows
  }
}

}  // namespace
