// The direct filler of one-byte samples against MuPDF's own level-9 fill of the same outline into the same
// window: every sample equal, over random outlines built to hit the rasteriser's edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/gfx/AntialiasScope.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/BandTarget.h"
#include "raster/CentreSampleFill.h"
#include "raster/IndexedColourDevice.h"

namespace {

using raster::PageRasterizer::CentreSampleTarget;

constexpr int kPixelCentreLevel = 9;

// A window of one-byte samples inside a buffer with a margin of guard bytes all round, so that a write outside
// the window shows. The window sits at sample row `top`, as a band of a page does.
class Band {
 public:
  Band(fz_irect window, std::uint32_t seed) : window_(window) {
    stride_ = static_cast<std::size_t>(window.x1 - window.x0 + 2 * kMargin);
    bytes_.resize(stride_ * static_cast<std::size_t>(window.y1 - window.y0 + 2 * kMargin));
    std::mt19937 random(seed);
    for (std::uint8_t& b : bytes_) b = static_cast<std::uint8_t>(random() % 4);  // paper and a few indices
  }
  // A pixmap over the window alone.
  mupdf::PixmapRef pixmap() {
    return mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
      return raster::PageRasterizer::newBandPixmap(ctx, bytes_.data() + kMargin * stride_ + kMargin, stride_,
                                                   window_.y0, window_, raster::PageRasterizer::SampleFormat::indexed);
    }));
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kMargin = 3;
  fz_irect window_;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// MuPDF's draw device at level 9 filling the path with the grey that stands for `index`.
void fillThroughMupdf(Band& band, const fz_path* path, bool evenOdd, const fz_matrix& ctm, std::uint8_t index) {
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  mupdf::PixmapRef pixmap = band.pixmap();
  mupdf::DeviceRef device = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_draw_device(ctx, fz_identity, pixmap.get()); }));
  const float grey = raster::PageRasterizer::indexGrey(index);
  mupdf::guarded([&](fz_context* ctx) {
    fz_fill_path(ctx, device.get(), path, evenOdd, ctm, fz_device_gray(ctx), &grey, 1, fz_default_color_params);
    fz_close_device(ctx, device.get());
  });
}

bool fillDirectly(Band& band, const fz_path* path, bool evenOdd, const fz_matrix& ctm, std::uint8_t index) {
  mupdf::PixmapRef pixmap = band.pixmap();
  fz_context* ctx = mupdf::context();
  return raster::PageRasterizer::fillCentreSamples(
      ctx, path, evenOdd, ctm, raster::PageRasterizer::centreSampleTarget(ctx, pixmap.get()), index);
}

// Random outlines: a few subpaths of lines, closed or left open, in either orientation, with points chosen to
// land where the rasteriser's rounding decides: on sample centres, on and beside fixed-point steps, a hair
// apart (slivers thinner than a sample), and far outside the window.
class OutlineMaker {
 public:
  OutlineMaker(std::uint32_t seed, fz_irect window) : random_(seed), window_(window) {}

  // The points are chosen in sample space and stored through `toPath`.
  mupdf::PathRef outline(const fz_matrix& toPath) {
    mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
    const int subpaths = pick(1, 6);
    for (int s = 0; s < subpaths; ++s) {
      const int points = pick(1, 12);
      fz_point p = point();
      fz_point stored = fz_transform_point(p, toPath);
      mupdf::guarded([&](fz_context* ctx) { fz_moveto(ctx, path.get(), stored.x, stored.y); });
      for (int i = 1; i < points; ++i) {
        p = pick(0, 4) == 0 ? sliverFrom(p) : point();
        stored = fz_transform_point(p, toPath);
        mupdf::guarded([&](fz_context* ctx) { fz_lineto(ctx, path.get(), stored.x, stored.y); });
      }
      if (pick(0, 2) != 0) mupdf::guarded([&](fz_context* ctx) { fz_closepath(ctx, path.get()); });
    }
    return path;
  }

  // Path space to sample space: the identity mostly; else a text-like scale with y flipped, or a rotation and
  // shear (never near singular).
  fz_matrix transform() {
    switch (pick(0, 3)) {
      case 0: {
        const float scale = uniform(0.5f, 20);
        return {scale, 0, 0, -scale, uniform(-50, 50), uniform(-50, 50)};
      }
      case 1:
        for (;;) {
          const fz_matrix m{uniform(-2, 2), uniform(-2, 2), uniform(-2, 2), uniform(-2, 2), uniform(-50, 50),
                            uniform(-50, 50)};
          if (std::fabs(m.a * m.d - m.b * m.c) > 0.25f) return m;
        }
      default: return fz_identity;
    }
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

  float coordinate(int low, int high) {
    const int whole = pick(low, high);
    switch (pick(0, 5)) {
      case 0: return static_cast<float>(whole) + 0.5f;                                   // a sample centre
      case 1: return static_cast<float>(whole) + static_cast<float>(pick(0, 255)) / 256;  // a fixed-point step
      case 2: return std::nextafter(static_cast<float>(whole) + 0.5f, pick(0, 1) ? 1e9f : -1e9f);
      case 3: return static_cast<float>(whole);
      default: return uniform(static_cast<float>(low), static_cast<float>(high));
    }
  }

  fz_point point() {
    if (pick(0, 20) == 0) {  // far off, on either side
      const float far = pick(0, 1) ? 60000.0f : -60000.0f;
      return pick(0, 1) ? fz_point{far, coordinate(window_.y0 - 10, window_.y1 + 10)}
                        : fz_point{coordinate(window_.x0 - 10, window_.x1 + 10), far};
    }
    return {coordinate(window_.x0 - 8, window_.x1 + 8), coordinate(window_.y0 - 8, window_.y1 + 8)};
  }

  fz_point sliverFrom(fz_point p) {
    const float dx = static_cast<float>(pick(-3, 3)) / 256;
    const float dy = pick(0, 1) ? static_cast<float>(pick(-3, 3)) / 256 : uniform(-6, 6);
    return {p.x + dx, p.y + dy};
  }

  std::mt19937 random_;
  fz_irect window_;
};

TEST(CentreSampleFill, EverySampleAsMupdfFillsIt) {
  const fz_irect windows[] = {{0, 0, 40, 24}, {17, 256, 61, 300}, {-5, 1000, 30, 1003}, {3, 9, 4, 10}};
  int filled = 0;
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    const fz_irect window = windows[seed % std::size(windows)];
    OutlineMaker maker(seed, window);
    const fz_matrix ctm = maker.transform();
    const mupdf::PathRef path = maker.outline(fz_invert_matrix(ctm));
    const bool evenOdd = maker.pick(0, 1) == 1;
    const auto index = static_cast<std::uint8_t>(maker.pick(1, 250));
    Band expected(window, seed), actual(window, seed);
    fillThroughMupdf(expected, path.get(), evenOdd, ctm, index);
    ASSERT_TRUE(fillDirectly(actual, path.get(), evenOdd, ctm, index)) << "seed " << seed;
    ASSERT_EQ(actual.bytes(), expected.bytes()) << "seed " << seed << (evenOdd ? " even-odd" : " nonzero");
    filled += actual.bytes() != Band(window, seed).bytes();
  }
  EXPECT_GT(filled, 1000);  // the outlines do cover samples, not only miss the window
}

// Glyph-like outlines as the relay sends them: a scale from text space, y flipped, many small closed
// subpaths side by side along a line that crosses the window's top or bottom edge.
TEST(CentreSampleFill, RowsOfGlyphsCrossingTheWindowEdges) {
  const fz_irect window{0, 128, 600, 256};
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
    const float baseline = uniform(-10, 40);  // text space: y up
    for (int glyph = 0; glyph < 64; ++glyph) {
      const float left = static_cast<float>(glyph) * 0.6f;
      const bool clockwise = (random() % 2) != 0;
      const float corners[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.7f}, {0, 0.7f}};
      mupdf::guarded([&](fz_context* ctx) {
        for (int k = 0; k < 4; ++k) {
          const float* c = corners[clockwise ? 3 - k : k];
          const float x = left + c[0] + uniform(-0.1f, 0.1f), y = baseline + c[1] + uniform(-0.1f, 0.1f);
          if (k == 0)
            fz_moveto(ctx, path.get(), x, y);
          else
            fz_lineto(ctx, path.get(), x, y);
        }
        fz_closepath(ctx, path.get());
      });
    }
    const fz_matrix ctm{16.5f, 0, 0, -16.5f, 0.16f + uniform(0, 1), 700.16f};
    Band expected(window, seed), actual(window, seed);
    fillThroughMupdf(expected, path.get(), false, ctm, 7);
    ASSERT_TRUE(fillDirectly(actual, path.get(), false, ctm, 7));
    ASSERT_EQ(actual.bytes(), expected.bytes()) << "seed " << seed;
  }
}

// Rows crossed far more often than in any fill before, each row a different number of times: the crossings
// already found stay in place while the rows make room for more.
TEST(CentreSampleFill, RowsCrossedMoreOftenThanEverBefore) {
  const fz_irect window{0, 64, 3200, 112};
  for (const bool evenOdd : {false, true}) {
    std::mt19937 random(evenOdd ? 2 : 1);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
    // A comb of 1,500 teeth, some reaching above the window, of lengths that vary along it, some overlapping.
    mupdf::guarded([&](fz_context* ctx) {
      for (int tooth = 0; tooth < 1500; ++tooth) {
        const float left = static_cast<float>(tooth) * 2.1f + uniform(-0.6f, 0.6f);
        const float top = uniform(50, 90), bottom = uniform(std::max(top, 70.0f), 120);
        fz_moveto(ctx, path.get(), left, top);
        fz_lineto(ctx, path.get(), left + uniform(0.3f, 2.5f), top + uniform(-2, 2));
        fz_lineto(ctx, path.get(), left + uniform(0.3f, 2.5f), bottom);
        fz_lineto(ctx, path.get(), left + uniform(-1, 1), bottom + uniform(-2, 2));
        fz_closepath(ctx, path.get());
      }
    });
    Band expected(window, 11), actual(window, 11);
    fillThroughMupdf(expected, path.get(), evenOdd, fz_identity, 6);
    ASSERT_TRUE(fillDirectly(actual, path.get(), evenOdd, fz_identity, 6));
    EXPECT_EQ(actual.bytes(), expected.bytes()) << (evenOdd ? "even-odd" : "nonzero");
  }
}

// A row crossed tens of thousands of times asks for more room than the filler keeps: the fill is declined with
// nothing written (MuPDF draws it), and the fills after it are taken as before.
TEST(CentreSampleFill, DeclinesRowsCrossedBeyondItsRoomAndFillsOnAfter) {
  const fz_irect window{0, 0, 40000, 128};
  mupdf::PathRef comb = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
  mupdf::guarded([&](fz_context* ctx) {
    for (int tooth = 0; tooth < 19990; ++tooth) {
      const float left = static_cast<float>(tooth) * 2 + 0.3f;
      fz_moveto(ctx, comb.get(), left, -5);
      fz_lineto(ctx, comb.get(), left + 1, -5);
      fz_lineto(ctx, comb.get(), left + 1, 140);
      fz_lineto(ctx, comb.get(), left, 140);
      fz_closepath(ctx, comb.get());
    }
  });
  Band declined(window, 4);
  EXPECT_FALSE(fillDirectly(declined, comb.get(), false, fz_identity, 3));
  EXPECT_EQ(declined.bytes(), Band(window, 4).bytes());

  mupdf::PathRef box = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
  mupdf::guarded([&](fz_context* ctx) {
    fz_moveto(ctx, box.get(), 10.3f, 20.6f);
    fz_lineto(ctx, box.get(), 30000.2f, 30.1f);
    fz_lineto(ctx, box.get(), 29990.7f, 120.4f);
    fz_lineto(ctx, box.get(), 12.9f, 100.2f);
    fz_closepath(ctx, box.get());
  });
  Band expected(window, 5), actual(window, 5);
  fillThroughMupdf(expected, box.get(), false, fz_identity, 8);
  ASSERT_TRUE(fillDirectly(actual, box.get(), false, fz_identity, 8));
  EXPECT_EQ(actual.bytes(), expected.bytes());
}

// MuPDF bounds a fill by its edges' ends truncated to whole samples and draws nothing when the bounds are
// empty, even where the shape covers sample centres: slivers within one whole column or row. Shapes beside
// them that it does draw, among them some whose bounds miss the window.
TEST(CentreSampleFill, BoundsOfWholeSamplesAsMupdfTakesThem) {
  const fz_irect window{0, 16, 40, 40};
  struct Case {
    const char* what;
    fz_rect box;
  };
  const Case cases[] = {
      {"within one column", {31.2f, 20, 31.9f, 30}},
      {"across two columns", {31.2f, 20, 32.1f, 30}},
      {"within one row", {20, 23.1f, 30, 23.9f}},
      {"across two rows", {20, 23.1f, 30, 24.1f}},
      {"left of zero, within a unit either side", {-0.7f, 20, 0.9f, 30}},
      {"left of zero by more than a unit", {-1.7f, 20, 0.9f, 30}},
      {"reaching 0.6 sample below the window's top", {5, 10, 9, 16.6f}},
      {"reaching 1.6 samples below the window's top", {5, 10, 9, 17.6f}},
      {"reaching 0.6 sample past the window's right", {39.4f, 20, 45, 30}},
      {"reaching 0.6 sample above the window's bottom", {5, 39.4f, 9, 45}},
  };
  for (const Case& c : cases) {
    for (const bool clockwise : {false, true}) {
      mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
      const fz_rect& b = c.box;
      mupdf::guarded([&](fz_context* ctx) {
        fz_moveto(ctx, path.get(), b.x0, b.y0);
        fz_lineto(ctx, path.get(), clockwise ? b.x1 : b.x0, clockwise ? b.y0 : b.y1);
        fz_lineto(ctx, path.get(), b.x1, b.y1);
        fz_lineto(ctx, path.get(), clockwise ? b.x0 : b.x1, clockwise ? b.y1 : b.y0);
        fz_closepath(ctx, path.get());
      });
      Band expected(window, 3), actual(window, 3);
      fillThroughMupdf(expected, path.get(), false, fz_identity, 9);
      ASSERT_TRUE(fillDirectly(actual, path.get(), false, fz_identity, 9));
      EXPECT_EQ(actual.bytes(), expected.bytes()) << c.what;
    }
  }
}

// Edges that reach far above or below the window, with their other end on one of its centres: x's step to the
// window's first row, or its cut at the last, is dx times the rows outside. The slants are swept across where
// that product passes what an int holds, going right and left, each outline drawn both ways round.
TEST(CentreSampleFill, LongEdgesEnteringOrLeavingTheWindowAsMupdfFillsThem) {
  const fz_irect window{-64, 4096, 64, 4128};
  const float firstCentre = 4096.5f, lastCentre = 4127.5f;
  struct Case {
    const char* what;
    int rowsAbove;  // of the top end over the window's first centre (the bottom end then on its last)
    int rowsBelow;  // of the bottom end under the window's last centre (the top end then on its first)
  };
  const Case cases[] = {
      {"from 100 rows above", 100, 0},
      {"to 100 rows below", 0, 100},
      {"from a million rows above", 1000000, 0},
      {"to a million rows below", 0, 1000000},
  };
  for (const Case& c : cases) {
    const float topY = firstCentre - static_cast<float>(c.rowsAbove);
    const float bottomY = lastCentre + static_cast<float>(c.rowsBelow);
    const int rowsOutside = std::max(c.rowsAbove, c.rowsBelow);
    const int intBoundary = static_cast<int>(std::lround(2147483648.0 / (rowsOutside * 256.0)));
    for (const int sign : {1, -1}) {
      for (int offset = -4; offset <= 4; ++offset) {
        const int dxSteps = sign * (intBoundary + offset);  // in 1/256 of a sample
        const float dx = static_cast<float>(dxSteps) / 256;
        // The end on the window's centres lies 40 samples off its middle, on the side the edge comes from.
        const float nearSide = static_cast<float>(sign) * 40.25f;
        const float topX = c.rowsAbove != 0 ? nearSide - dx : -nearSide;
        const fz_point corners[4] = {
            {topX, topY}, {topX + dx, bottomY}, {topX + dx + 9.5f, bottomY}, {topX + 9.5f, topY}};
        for (const bool reversed : {false, true}) {
          mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
          mupdf::guarded([&](fz_context* ctx) {
            for (int k = 0; k < 4; ++k) {
              const fz_point& p = corners[reversed ? 3 - k : k];
              if (k == 0)
                fz_moveto(ctx, path.get(), p.x, p.y);
              else
                fz_lineto(ctx, path.get(), p.x, p.y);
            }
            fz_closepath(ctx, path.get());
          });
          Band expected(window, 7), actual(window, 7);
          fillThroughMupdf(expected, path.get(), false, fz_identity, 5);
          ASSERT_TRUE(fillDirectly(actual, path.get(), false, fz_identity, 5)) << c.what;
          ASSERT_EQ(actual.bytes(), expected.bytes())
              << c.what << ", dx " << dxSteps << "/256" << (reversed ? ", drawn the other way round" : "");
          ASSERT_NE(actual.bytes(), Band(window, 7).bytes()) << c.what << ": the edges miss the window";
        }
      }
    }
  }
}

TEST(CentreSampleFill, DeclinesWhatItDoesNotTakeAndWritesNothing) {
  const fz_irect window{0, 0, 32, 32};
  struct Case {
    const char* what;
    void (*build)(fz_context*, fz_path*);
  };
  const Case cases[] = {
      {"a curve", [](fz_context* ctx, fz_path* p) {
         fz_moveto(ctx, p, 1, 1);
         fz_curveto(ctx, p, 10, 1, 20, 30, 5, 30);
       }},
      {"a rectangle", [](fz_context* ctx, fz_path* p) { fz_rectto(ctx, p, 2, 2, 20, 20); }},
      {"a point beyond fixed point's reach", [](fz_context* ctx, fz_path* p) {
         fz_moveto(ctx, p, 1, 1);
         fz_lineto(ctx, p, 3e6f, 10);
         fz_lineto(ctx, p, 1, 20);
       }},
      {"a point that is not a number", [](fz_context* ctx, fz_path* p) {
         fz_moveto(ctx, p, 1, 1);
         fz_lineto(ctx, p, NAN, 10);
         fz_lineto(ctx, p, 1, 20);
       }},
  };
  for (const Case& c : cases) {
    mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
    mupdf::guarded([&](fz_context* ctx) { c.build(ctx, path.get()); });
    Band band(window, 5);
    EXPECT_FALSE(fillDirectly(band, path.get(), false, fz_identity, 9)) << c.what;
    EXPECT_EQ(band.bytes(), Band(window, 5).bytes()) << c.what;
  }
}

}  // namespace
