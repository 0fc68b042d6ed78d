/*
 * Draws small figures through gfx::Context and checks single pixels, covering pixmap, display list
 * and bounds targets. User space has its origin at the bottom left with y up, while pixel rows
 * count from the top, so a pixel row is the height minus y. A context usually sits in an inner
 * scope, because its target is read after it has ended; tests that keep it open call finish first.
 * Aliased and smooth drawing are told apart by whether partly covered pixels occur.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <set>

#include "GfxFixtures.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"

using gfx::Antialiasing;
using gfx::Context;
using gfx::Pixmap;
using gfx::Rect;
using gfx::Rgba;
using gfxtest::alphaAt;
using gfxtest::pixelAt;

namespace {

// Pixels compare as red, green, blue, alpha from the highest byte down, so opaque blue is
// 0x0000FFFF.
constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kClear = 0;

TEST(ContextPixmapTest, UserSpaceIsYUpFromBottomLeftInPoints) {
  for (double scale : {1.0, 2.0, 3.0}) {
    Pixmap pixmap(static_cast<int>(20 * scale), static_cast<int>(10 * scale));
    {
      Context c = Context::forPixmap(pixmap, scale);
      c.setFillColor({1, 0, 0, 1});
      c.fillRect({0, 0, 5, 4});  // bottom-left corner, 5 x 4 points
    }
    // At scale 2 the pixmap is 40 x 20 and the rectangle fills columns 0 to 9 of rows 12 to 19. So
    // (0, 19) and (9, 12) are red, while (10, 19) and (0, 11), one pixel outside, are clear.
    const int s = static_cast<int>(scale);
    SCOPED_TRACE(scale);
    EXPECT_EQ(pixelAt(pixmap, 0, pixmap.height() - 1), kRed);
    EXPECT_EQ(pixelAt(pixmap, 5 * s - 1, pixmap.height() - 4 * s), kRed);
    EXPECT_EQ(pixelAt(pixmap, 5 * s, pixmap.height() - 1), kClear);
    EXPECT_EQ(pixelAt(pixmap, 0, pixmap.height() - 4 * s - 1), kClear);
    EXPECT_EQ(pixelAt(pixmap, 0, 0), kClear);
  }
}

TEST(ContextPixmapTest, RestoreUndoesClipAndTransform) {
  Pixmap pixmap(10, 10);
  Context c = Context::forPixmap(pixmap);
  c.setFillColor({1, 0, 0, 1});
  c.save();
  c.clipToRect({0, 0, 5, 10});
  c.translate(100, 100);
  c.restore();
  EXPECT_TRUE(c.transform().isIdentity());
  // Either leftover would show: the clip would keep column 9 clear, and the shift by 100 would
  // move the fill off the pixmap.
  c.fillRect({0, 0, 10, 10});
  // The context is still open here, so the drawing is finished explicitly before pixels are read.
  c.finish();
  EXPECT_EQ(pixelAt(pixmap, 9, 5), kRed);  // outside the clip that was restored away
}

TEST(ContextPixmapTest, ClipLimitsDrawingUntilRestored) {
  Pixmap pixmap(10, 10);
  Context c = Context::forPixmap(pixmap);
  c.setFillColor({1, 0, 0, 1});
  c.save();
  c.clipToRect({0, 0, 5, 10});
  c.fillRect({0, 0, 10, 10});
  c.restore();
  c.finish();
  EXPECT_EQ(pixelAt(pixmap, 4, 5), kRed);
  EXPECT_EQ(pixelAt(pixmap, 5, 5), kClear);
}

TEST(ContextPixmapTest, ContextRotationTurnsCounterClockwise) {
  Pixmap pixmap(20, 20);
  {
    Context c = Context::forPixmap(pixmap);
    c.setFillColor({1, 0, 0, 1});
    c.translate(10, 10);
    c.rotate(std::numbers::pi / 2);
    // The turned rectangle covers x 8 to 10 and y 10 to 18, which is rows 2 to 9. Unturned it
    // would reach x 18 and colour pixel (15, 9), the one checked to be clear.
    c.fillRect({0, 0, 8, 2});  // along +x before turning: along +y (upwards) after
  }
  EXPECT_EQ(pixelAt(pixmap, 9, 5), kRed);    // above the centre
  EXPECT_EQ(pixelAt(pixmap, 15, 9), kClear);  // not to the right
}

TEST(ContextPixmapTest, AliasedDrawingSetsPixelsByTheirCentres) {
  // The pixel range includes both ends; pixels outside it must have alpha 0.
  struct Case {
    double x0, x1;
    int firstInside, lastInside;
  };
  const Case cases[] = {
      {0.4, 2.6, 0, 2},  // covers the centres 0.5, 1.5, 2.5
      {0.6, 2.4, 1, 1},  // covers only 1.5
      {1.0, 3.0, 1, 2},
  };
  for (const Case& k : cases) {
    Pixmap pixmap(6, 1);
    {
      Context c = Context::forPixmap(pixmap, 1, Antialiasing::aliased);
      c.setFillColor({0, 0, 0, 1});
      c.fillRect(Rect::fromEdges(k.x0, 0, k.x1, 1));
    }
    SCOPED_TRACE(k.x0);
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(alphaAt(pixmap, x, 0), (x >= k.firstInside && x <= k.lastInside) ? 255 : 0) << "pixel " << x;
  }
}

TEST(ContextPixmapTest, AliasedTextHasNoPartialPixels) {
  const mupdf::FontRef font = gfxtest::loadFont(gfxtest::kDejaVuSans);
  Pixmap pixmap(120, 30);
  {
    Context c = Context::forPixmap(pixmap, 1, Antialiasing::aliased);
    // The fractional origin puts glyph edges between pixels, where smoothing would leave partial
    // alpha.
    c.drawGlyphRun(gfxtest::glyphRun(font, "Aliased", 18, 4.3, 8.2));
  }
  std::set<int> alphas;
  int ink = 0;
  for (int y = 0; y < pixmap.height(); ++y)
    for (int x = 0; x < pixmap.width(); ++x) {
      alphas.insert(alphaAt(pixmap, x, y));
      ink += alphaAt(pixmap, x, y) == 255;
    }
  // Equality of the sets also demands that both values occur, so a blank or fully covered pixmap
  // fails.
  EXPECT_EQ(alphas, (std::set<int>{0, 255}));
  EXPECT_GT(ink, 100);
  gfxtest::saveShot(pixmap, "gfx-aliased-text.png");
}

TEST(ContextPixmapTest, AliasedTextClipsByOutlinesAndStaysBalanced) {
  const mupdf::FontRef font = gfxtest::loadFont(gfxtest::kDejaVuSans);
  struct Case {
    double x;      // where the clipping text starts; far away it is culled entirely
    bool inkInside;
  };
  for (const Case& k : {Case{4, true}, Case{5000, false}}) {
    Pixmap pixmap(120, 30);
    const gfx::GlyphRun run = gfxtest::glyphRun(font, "Clip", 24, k.x, 6);
    mupdf::TextRef text = mupdf::TextRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_text(ctx); }));
    for (const gfx::Glyph& g : run.glyphs)
      mupdf::guarded([&](fz_context* ctx) {
        // The matrix scales the glyph to 24 points and places it at its origin from the run.
        fz_show_glyph(ctx, text.get(), font.get(), fz_matrix{24, 0, 0, 24, static_cast<float>(g.x), static_cast<float>(g.y)},
                      g.gid, g.unicode, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
      });
    // The path covers the whole pixmap, so whatever ink appears has the shape of the clipping
    // text.
    const mupdf::PathRef everything = mupdf::PathRef::adopt(
        mupdf::guarded([](fz_context* ctx) { return gfx::newFzPath(ctx, gfx::Path::rect({0, 0, 120, 30})); }));
    {
      Context c = Context::forPixmap(pixmap, 1, Antialiasing::aliased);
      // Text and path both go through ctm, which keeps them in the same user space as the
      // context's own drawing.
      c.drawWithDevice([&](fz_context* ctx, fz_device* dev, fz_matrix ctm) {
        const float black[3] = {0, 0, 0};
        fz_clip_text(ctx, dev, text.get(), ctm, fz_infinite_rect);
        fz_fill_path(ctx, dev, everything.get(), 0, ctm, fz_device_rgb(ctx), black, 1, fz_default_color_params);
        // The pop must match the clip even when the text lies wholly outside the pixmap. A clip
        // left on the device would hide the red rectangle drawn next.
        fz_pop_clip(ctx, dev);
      });
      c.setFillColor({1, 0, 0, 1});
      c.fillRect({100, 0, 20, 30});  // after the pop: not clipped
    }
    int ink = 0;
    // Counting stops at column 100, where the red rectangle starts, so the count holds nothing but
    // clipped ink.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 100; ++x) ink += gfxtest::alphaAt(pixmap, x, y) != 0;
    EXPECT_EQ(ink > 0, k.inkInside) << k.x;
    EXPECT_EQ(pixelAt(pixmap, 110, 15), kRed) << k.x;
  }
}

TEST(ContextPixmapTest, SmoothTextIsAntialiased) {
  const mupdf::FontRef font = gfxtest::loadFont(gfxtest::kDejaVuSans);
  Pixmap pixmap(120, 30);
  {
    Context c = Context::forPixmap(pixmap, 1);
    c.drawGlyphRun(gfxtest::glyphRun(font, "Smooth", 18, 4.3, 8.2));
  }
  // One partly covered pixel is enough, as the exact coverage values are not of interest here.
  bool partial = false;
  for (int y = 0; y < pixmap.height(); ++y)
    for (int x = 0; x < pixmap.width(); ++x) partial |= alphaAt(pixmap, x, y) > 0 && alphaAt(pixmap, x, y) < 255;
  EXPECT_TRUE(partial);
}

TEST(ContextPixmapTest, DrawingLeavesTheThreadsAntialiasingAlone) {
  fz_context* ctx = mupdf::context();
  // Levels are read beforehand and compared afterwards, so the test does not depend on what the
  // thread's settings are. Aliased drawing is used because it needs levels other than the smooth
  // ones.
  const int graphics = fz_graphics_aa_level(ctx), text = fz_text_aa_level(ctx);
  Pixmap pixmap(4, 4);
  {
    Context c = Context::forPixmap(pixmap, 1, Antialiasing::aliased);
    c.fillRect({0, 0, 2, 2});
  }
  EXPECT_EQ(fz_graphics_aa_level(ctx), graphics);
  EXPECT_EQ(fz_text_aa_level(ctx), text);
}

TEST(ContextPixmapTest, ImageFirstRowLandsAtTheTop) {
  QImage source(2, 2, QImage::Format_RGB32);
  source.setPixel(0, 0, qRgb(255, 0, 0));  // top-left red
  source.setPixel(1, 0, qRgb(0, 255, 0));
  source.setPixel(0, 1, qRgb(0, 0, 255));
  source.setPixel(1, 1, qRgb(255, 255, 255));
  const gfx::Image image = gfx::Image::fromQImage(source);
  EXPECT_EQ(image.width(), 2);
  Pixmap pixmap(20, 20);
  {
    Context c = Context::forPixmap(pixmap);
    c.drawImage(image, {0, 0, 20, 20});
  }
  // Each source pixel covers a 10 x 10 block. The samples lie well inside their blocks, away from
  // the seams where neighbouring colours could blend.
  EXPECT_EQ(pixelAt(pixmap, 2, 2), kRed);
  EXPECT_EQ(pixelAt(pixmap, 2, 17), 0x0000FFFFu);
}

TEST(ContextPixmapTest, StrokeUsesLineWidth) {
  Pixmap pixmap(20, 20);
  {
    Context c = Context::forPixmap(pixmap);
    c.setStrokeColor({1, 0, 0, 1});
    // Four points centred on y = 10 cover y 8 to 12, which is rows 8 to 11. Rows 8 and 11 are the
    // outermost inside; 6 and 13 lie outside.
    c.setLineWidth(4);
    gfx::Path p;
    p.moveTo({0, 10});
    p.lineTo({20, 10});
    c.strokePath(p);
  }
  EXPECT_EQ(pixelAt(pixmap, 10, 8), kRed);
  EXPECT_EQ(pixelAt(pixmap, 10, 11), kRed);
  EXPECT_EQ(pixelAt(pixmap, 10, 13), kClear);
  EXPECT_EQ(pixelAt(pixmap, 10, 6), kClear);
}

TEST(ContextPixmapTest, QImageSharesThePixels) {
  Pixmap pixmap(8, 8);
  // The image is taken before the fill, so it can show blue only by looking at the same memory.
  const QImage image = pixmap.image();
  EXPECT_EQ(image.constBits(), pixmap.samples());
  pixmap.fill({0, 0, 1, 1});
  EXPECT_EQ(image.pixel(3, 3), qRgba(0, 0, 255, 255));
}

TEST(ContextPixmapTest, WrapsCallerMemory) {
  std::vector<std::uint8_t> memory(16 * 4 * 4, 0);
  Pixmap pixmap = Pixmap::wrap(memory.data(), 4, 4, 16);  // rows padded to 16 bytes
  {
    Context c = Context::forPixmap(pixmap);
    c.setFillColor({1, 1, 1, 1});
    c.fillRect({0, 0, 4, 4});
  }
  // The drawing shows up in the caller's vector itself; byte 15 is the last one of the first row's
  // four pixels.
  EXPECT_EQ(memory[0], 255);
  EXPECT_EQ(memory[15], 255);
}

TEST(ContextPixmapTest, DisplayListReplaysLikeDirectDrawing) {
  // The same calls go to both targets, with a translucent colour and a dash pattern among the
  // state the list has to carry.
  auto draw = [](Context& c) {
    c.setFillColor({0.2f, 0.4f, 0.6f, 1});
    c.fillPath(gfx::Path::ellipse({2, 3, 30, 20}));
    c.setStrokeColor({1, 0, 0, 0.5f});
    c.setLineDash({0, {3, 2}});
    c.strokeRect({5, 5, 25, 15});
  };
  Pixmap direct(40, 30), replayed(40, 30);
  {
    Context c = Context::forPixmap(direct);
    draw(c);
  }
  mupdf::DisplayListRef list;
  {
    Context c = Context::forDisplayList(list, {0, 0, 40, 30});
    draw(c);
  }
  {
    Context c = Context::forPixmap(replayed);
    c.drawDisplayList(list);
  }
  // The comparison is byte for byte over all 30 rows, so a rounding difference in the replay would
  // fail too.
  EXPECT_EQ(0, std::memcmp(direct.samples(), replayed.samples(), static_cast<size_t>(direct.stride()) * 30));
}

TEST(ContextPixmapTest, BoundsTargetMeasuresInUserSpace) {
  std::optional<Rect> bounds;
  {
    Context c = Context::forBounds(bounds);
    c.translate(10, 20);
    // Moved by (10, 20), the rectangle spans x 10 to 15 and y 20 to 25; the result includes the
    // translation.
    c.fillRect({0, 0, 5, 5});
  }
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->minX(), 10, 1e-4);
  EXPECT_NEAR(bounds->maxY(), 25, 1e-4);

  // With nothing drawn the optional stays empty, which differs from a rectangle of zero size.
  std::optional<Rect> nothing;
  { Context c = Context::forBounds(nothing); }
  EXPECT_FALSE(nothing);
}

}  // namespace
