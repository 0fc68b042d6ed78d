// Glyphs stamped from the render's masks: a stamp sets the very samples MuPDF's centre-of-pixel fill of the
// glyph's outline sets at the origin moved to the nearest sample (moved exactly: see outlineFill); instances a whole number of samples apart
// stamp alike; fonts that share a name but not their bytes never share a mask; what has no mask (a store at
// its bound, a glyph too large) is drawn from its outline; and text that is not filled (stroked, clipping,
// Type 3) draws as it did without masks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/AntialiasScope.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/BandTarget.h"
#include "raster/CoverageFixtures.h"
#include "raster/GlyphMaskStore.h"
#include "raster/GlyphStamps.h"
#include "raster/PageFixture.h"
#include "raster/PagePalette.h"
#include "raster/PageRasterizer.h"

namespace raster::PageRasterizer {
namespace {

constexpr int kPixelCentreLevel = 9;

mupdf::FontRef base14(const char* name) {
  return mupdf::FontRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_base14_font(ctx, name); }));
}

// A font named `name` made from the program of the base 14 font `program`.
mupdf::FontRef namedFont(const char* name, const char* program) {
  return mupdf::FontRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    int size = 0;
    const unsigned char* data = fz_lookup_base14_font(ctx, program, &size);
    fz_buffer* buffer = fz_new_buffer_from_shared_data(ctx, data, static_cast<std::size_t>(size));
    fz_font* font = nullptr;
    fz_try(ctx) font = fz_new_font_from_buffer(ctx, name, buffer, 0, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buffer);
    fz_catch(ctx) fz_rethrow(ctx);
    return font;
  }));
}

// The builtin ideograph font when MuPDF was built with one.
std::optional<mupdf::FontRef> ideographFont() {
  try {
    return mupdf::FontRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_cjk_font(ctx, FZ_ADOBE_JAPAN); }));
  } catch (const mupdf::Error&) {
    return std::nullopt;
  }
}

int glyphOf(fz_font* font, int ucs) {
  return mupdf::guarded([&](fz_context* ctx) { return fz_encode_character(ctx, font, ucs); });
}

// A window of one-byte samples, 0 where unset.
struct Samples {
  explicit Samples(const fz_irect& w)
      : window(w), bytes(static_cast<std::size_t>(w.x1 - w.x0) * static_cast<std::size_t>(w.y1 - w.y0)) {}
  CentreSampleTarget target() { return {bytes.data(), static_cast<std::size_t>(window.x1 - window.x0), window}; }
  std::uint8_t at(int x, int y) const {
    return bytes[static_cast<std::size_t>(y - window.y0) * static_cast<std::size_t>(window.x1 - window.x0) +
                 static_cast<std::size_t>(x - window.x0)];
  }
  std::int64_t setCount() const {
    std::int64_t count = 0;
    for (const std::uint8_t b : bytes) count += b != 0;
    return count;
  }
  fz_irect window;
  std::vector<std::uint8_t> bytes;
};

// The samples around the glyph placed by `m`, with room to spare.
fz_irect windowAround(fz_font* font, int gid, const fz_matrix& m) {
  const fz_rect box = mupdf::guarded([&](fz_context* ctx) { return fz_bound_glyph(ctx, font, gid, m); });
  return fz_expand_irect(fz_round_rect(box), 8);
}

// MuPDF's own centre-of-pixel fill of the glyph's outline under `m`: 1 where it sets a sample. With `exactly`,
// `m`'s origin (whole samples) moves the fill exactly, as it moves the window's samples: MuPDF's own float
// steps at the origin would move a point of the outline by up to a float's step there, enough for a sample
// whose centre lies within 1/256 of a sample of the outline to change.
Samples outlineFill(fz_font* font, int gid, const fz_matrix& m, const fz_irect& window, bool exactly) {
  const gfx::AntialiasScope aliased(kPixelCentreLevel);
  Samples samples(window);
  fz_matrix placed = m;
  fz_irect drawn = window;
  if (exactly) {
    placed.e = placed.f = 0;
    const int dx = static_cast<int>(m.e), dy = static_cast<int>(m.f);
    drawn = {window.x0 - dx, window.y0 - dy, window.x1 - dx, window.y1 - dy};
  }
  mupdf::guarded([&](fz_context* ctx) {
    fz_pixmap* pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), drawn, nullptr, 0);
    fz_device* device = nullptr;
    fz_path* path = nullptr;
    fz_var(device);
    fz_var(path);
    fz_try(ctx) {
      fz_clear_pixmap_with_value(ctx, pixmap, 0);
      device = fz_new_draw_device(ctx, fz_identity, pixmap);
      path = fz_outline_glyph(ctx, font, gid, fz_identity);
      const float white = 1;
      if (path) fz_fill_path(ctx, device, path, 0, placed, fz_device_gray(ctx), &white, 1, fz_default_color_params);
      fz_close_device(ctx, device);
      const unsigned char* from = fz_pixmap_samples(ctx, pixmap);
      for (std::size_t i = 0; i < samples.bytes.size(); ++i) samples.bytes[i] = from[i] != 0;
    }
    fz_always(ctx) {
      fz_drop_path(ctx, path);
      fz_drop_device(ctx, device);
      fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  });
  return samples;
}

std::int64_t differingSamples(const Samples& a, const Samples& b) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < a.bytes.size(); ++i) count += a.bytes[i] != b.bytes[i];
  return count;
}

// The glyph stamped from the store at `m`'s origin moved to the nearest sample; nothing when it goes to its
// outline instead.
std::optional<Samples> stamped(GlyphMaskStore& store, fz_font* font, int gid, const fz_matrix& m,
                               const fz_irect& window, std::int32_t grid) {
  Samples samples(window);
  GlyphStamps stamps(store, nullptr, grid);
  stamps.beginFill();
  const bool drawn =
      mupdf::guarded([&](fz_context* ctx) { return stamps.stamp(ctx, font, gid, m, samples.target(), 1); });
  if (!drawn) return std::nullopt;
  return samples;
}

// `m` with its linear part rounded as masks are keyed and its origin moved to the nearest sample.
fz_matrix snapped(const fz_matrix& m) {
  const auto rounded = [](float v) {
    return static_cast<float>(std::lrint(v / GlyphMaskStore::kMatrixStep)) * GlyphMaskStore::kMatrixStep;
  };
  return {rounded(m.a), rounded(m.b), rounded(m.c), rounded(m.d), std::floor(m.e + 0.5f), std::floor(m.f + 0.5f)};
}

// Glyph space (an em high, y up) to samples (y down) for a glyph `pixels` high on a grid of `grid` samples a
// pixel, turned `degrees` counterclockwise, and the page turned a quarter when asked, at `origin`.
fz_matrix placement(float pixels, std::int32_t grid, float degrees, bool pageTurned, fz_point origin) {
  const float samples = pixels * static_cast<float>(grid);
  fz_matrix m = fz_concat(fz_rotate(degrees), fz_scale(samples, -samples));
  if (pageTurned) m = fz_concat(m, fz_rotate(90));
  m.e = origin.x;
  m.f = origin.y;
  return m;
}

struct GlyphCase {
  const char* what;
  const char* font;  // a base 14 font, or nullptr for the builtin ideograph font
  int ucs;
  float pixels;
  float degrees;
  bool pageTurned;
  std::int32_t grid;
};

TEST(GlyphStamps, StampSetsTheSamplesOfTheOutlineFillAtTheSnappedOrigin) {
  const GlyphCase cases[] = {
      {"Latin letter", "Times-Roman", 'g', 12, 0, false, 8},
      {"accented letter", "Helvetica", 0x0119, 12, 0, false, 8},  // e with ogonek
      {"Czech letter", "Times-Bold", 0x0159, 9, 0, false, 8},     // r with caron
      {"Greek letter", "Times-Italic", 0x03B6, 11, 0, false, 8},  // zeta, where the font has it
      {"ideograph", nullptr, 0x6587, 12, 0, false, 8},
      {"run turned 30 degrees", "Times-Roman", 'R', 12, 30, false, 8},
      {"page turned 90 degrees", "Helvetica-Oblique", 'a', 12, 0, true, 8},
      {"4 pixels", "Times-Roman", 'e', 4, 0, false, 8},
      {"120 pixels", "Times-Roman", 'a', 120, 0, false, 8},
      {"aliased pass grid", "Helvetica", 'k', 12, 0, false, 4},
      {"120 pixels on the aliased pass grid", "Helvetica-Bold", 'S', 120, 15, false, 4},
  };
  const fz_point origins[] = {{0.2f, 0.3f}, {300.3f, 400.4f}, {301.49f, 399.51f}, {1234.6f, 2890.2f}, {-40.5f, 17.7f}};
  const std::optional<mupdf::FontRef> ideographs = ideographFont();
  for (const GlyphCase& c : cases) {
    if (!c.font && !ideographs) {
      std::printf("no ideograph font in this MuPDF: \"%s\" not checked\n", c.what);
      continue;
    }
    const mupdf::FontRef font = c.font ? base14(c.font) : *ideographs;
    const int gid = glyphOf(font.get(), c.ucs);
    if (gid == 0) {
      std::printf("%s has no glyph for U+%04X: \"%s\" not checked\n", c.font, c.ucs, c.what);
      continue;
    }
    GlyphMaskStore store;
    for (const fz_point origin : origins) {
      const fz_matrix m = placement(c.pixels, c.grid, c.degrees, c.pageTurned, origin);
      const fz_irect window = windowAround(font.get(), gid, m);
      const Samples reference = outlineFill(font.get(), gid, snapped(m), window, true);
      const std::optional<Samples> stamp = stamped(store, font.get(), gid, m, window, c.grid);
      ASSERT_TRUE(stamp) << c.what;
      EXPECT_GT(reference.setCount(), 0) << c.what;
      EXPECT_EQ(stamp->bytes, reference.bytes) << c.what << " at " << origin.x << ", " << origin.y;
      // MuPDF's fill at the moved origin in its own float steps: the same but for samples on the outline.
      const Samples mupdfThere = outlineFill(font.get(), gid, snapped(m), window, false);
      EXPECT_LE(differingSamples(*stamp, mupdfThere), 4 + reference.setCount() / 2000) << c.what;
    }
  }
}

TEST(GlyphStamps, InstancesWholeSamplesApartStampAlike) {
  const mupdf::FontRef font = base14("Times-Roman");
  const int gid = glyphOf(font.get(), '&');
  GlyphMaskStore store;
  const fz_point first{200.3f, 300.45f};
  const int dx = 173, dy = -58;
  // The second also lies a different fraction of a sample off the grid: it snaps to the same phase.
  const fz_point second{first.x + dx + 0.15f, first.y + dy - 0.3f};
  const fz_matrix at1 = placement(13, 8, 0, false, first);
  const fz_matrix at2 = placement(13, 8, 0, false, second);
  const fz_irect window1 = windowAround(font.get(), gid, at1);
  const fz_irect window2{window1.x0 + dx, window1.y0 + dy, window1.x1 + dx, window1.y1 + dy};
  const std::optional<Samples> one = stamped(store, font.get(), gid, at1, window1, 8);
  const std::int64_t bytesAfterFirst = store.bytes();
  const std::optional<Samples> two = stamped(store, font.get(), gid, at2, window2, 8);
  ASSERT_TRUE(one && two);
  EXPECT_GT(one->setCount(), 100);
  EXPECT_EQ(one->bytes, two->bytes);
  EXPECT_EQ(store.bytes(), bytesAfterFirst);  // the second used the first's mask
}

TEST(GlyphStamps, StampsAreClippedToTheWindow) {
  const mupdf::FontRef font = base14("Helvetica-Bold");
  const int gid = glyphOf(font.get(), 'M');
  const fz_matrix m = placement(14, 8, 0, false, {500.2f, 600.3f});
  const fz_irect whole = windowAround(font.get(), gid, m);
  GlyphMaskStore store;
  const std::optional<Samples> full = stamped(store, font.get(), gid, m, whole, 8);
  ASSERT_TRUE(full);
  // Windows cutting the glyph on each side, as bands and strips do.
  const int midX = (whole.x0 + whole.x1) / 2, midY = (whole.y0 + whole.y1) / 2;
  for (const fz_irect part : {fz_irect{whole.x0, whole.y0, whole.x1, midY}, fz_irect{whole.x0, midY, whole.x1, whole.y1},
                              fz_irect{whole.x0, whole.y0, midX, whole.y1}, fz_irect{midX, whole.y0, whole.x1, whole.y1},
                              fz_irect{midX - 9, midY - 7, midX + 5, midY + 3}}) {
    const std::optional<Samples> cut = stamped(store, font.get(), gid, m, part, 8);
    ASSERT_TRUE(cut);
    for (int y = part.y0; y < part.y1; ++y)
      for (int x = part.x0; x < part.x1; ++x) ASSERT_EQ(cut->at(x, y), full->at(x, y)) << x << ", " << y;
  }
}

TEST(GlyphStamps, FacesThatShareANameButNotTheirBytesNeverShareAMask) {
  const mupdf::FontRef serif = namedFont("Shared", "Times-Roman");
  const mupdf::FontRef sans = namedFont("Shared", "Helvetica");
  const mupdf::FontRef serifAgain = namedFont("Shared", "Times-Roman");
  const int gid = glyphOf(serif.get(), 'a');
  ASSERT_EQ(glyphOf(sans.get(), 'a'), gid);  // the same glyph id in both programs
  GlyphMaskStore store;
  const fz_matrix m = placement(12, 8, 0, false, {100.2f, 200.2f});
  const fz_irect window = windowAround(serif.get(), gid, m);
  const std::optional<Samples> asSerif = stamped(store, serif.get(), gid, m, window, 8);
  const std::optional<Samples> asSans = stamped(store, sans.get(), gid, m, window, 8);
  ASSERT_TRUE(asSerif && asSans);
  EXPECT_EQ(asSans->bytes, outlineFill(sans.get(), gid, snapped(m), window, true).bytes);
  EXPECT_NE(asSans->bytes, asSerif->bytes);
  // A font made again from the same bytes finds the first one's mask.
  const std::int64_t bytes = store.bytes();
  const std::optional<Samples> again = stamped(store, serifAgain.get(), gid, m, window, 8);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bytes, asSerif->bytes);
  EXPECT_EQ(store.bytes(), bytes);
}

TEST(GlyphStamps, WithoutAMaskTheGlyphGoesToItsOutline) {
  const mupdf::FontRef font = base14("Times-Roman");
  const int gid = glyphOf(font.get(), 'a');
  const fz_matrix m = placement(12, 8, 0, false, {100.2f, 200.2f});
  const fz_irect window = windowAround(font.get(), gid, m);
  GlyphMaskStore none(0);
  EXPECT_FALSE(stamped(none, font.get(), gid, m, window, 8));
  // A store that fills up takes no more masks from then on, and keeps the ones it has.
  GlyphMaskStore small(GlyphMaskStore(0).bytes() + 64 * 1024);
  int stampedGlyphs = 0;
  for (int ucs = 'A'; ucs <= 'z' && small.open(); ++ucs) {
    const int g = glyphOf(font.get(), ucs);
    const fz_matrix big = placement(100, 8, 0, false, {3000.3f, 3000.3f});
    stampedGlyphs += stamped(small, font.get(), g, big, windowAround(font.get(), g, big), 8).has_value();
  }
  EXPECT_FALSE(small.open());
  EXPECT_GT(stampedGlyphs, 0);
  EXPECT_FALSE(stamped(small, font.get(), glyphOf(font.get(), '@'), m, window, 8));
  EXPECT_TRUE(stamped(small, font.get(), glyphOf(font.get(), 'A'), placement(100, 8, 0, false, {3000.3f, 3000.3f}),
                      window, 8));
  // A glyph larger than a mask may be.
  GlyphMaskStore store;
  const int wide = glyphOf(font.get(), 'W');
  const fz_matrix huge = placement(200, 8, 0, false, {3000.3f, 3000.3f});
  EXPECT_FALSE(stamped(store, font.get(), wide, huge, windowAround(font.get(), wide, huge), 8));
}

// A page drawn through the band device into one window of palette indices, with the masks of `store` or without.
std::vector<std::uint8_t> bandOf(const std::function<void(fz_context*, fz_device*)>& draw, const fz_irect& window,
                                 GlyphMaskStore* store) {
  const float black[3] = {0, 0, 0};
  const float blue[3] = {0, 0, 1};
  PagePalette palette;
  const std::uint8_t blackSample[4] = {0, 0, 0, 255};
  const std::uint8_t blueSample[4] = {0, 0, 255, 255};
  palette.add(fz_device_rgb(mupdf::context()), black, fz_default_color_params, blackSample);
  palette.add(fz_device_rgb(mupdf::context()), blue, fz_default_color_params, blueSample);
  const std::size_t stride = static_cast<std::size_t>(window.x1 - window.x0);
  std::vector<std::uint8_t> samples(stride * static_cast<std::size_t>(window.y1 - window.y0));
  gfx::GlyphOutlineCache* noCache = nullptr;
  const gfx::AntialiasScope aliased(kPixelCentreLevel);
  EXPECT_TRUE(drawBandSamples(samples.data(), stride, window.y0, window, SampleFormat::indexed, &palette,
                              BandGlyphs{fz_infinite_rect, noCache, store, 8},
                              [&](fz_device* device, const fz_rect&) {
                                mupdf::guarded([&](fz_context* ctx) { draw(ctx, device); });
                              }));
  return samples;
}

TEST(GlyphStamps, AStoreAtItsBoundDrawsAsTheOutlinesDo) {
  const mupdf::FontRef font = base14("Times-Roman");
  const mupdf::TextRef text = mupdf::TextRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_text(ctx); }));
  mupdf::guarded([&](fz_context* ctx) {
    const std::string line = "Zazolc gesla jaznia";
    for (std::size_t i = 0; i < line.size(); ++i)
      fz_show_glyph(ctx, text.get(), font.get(), fz_matrix{11, 0, 0, 11, 20 + 6.3f * i, 30}, glyphOf(font.get(), line[i]),
                    line[i], 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
  });
  const auto fill = [&](fz_context* ctx, fz_device* device) {
    const float black[3] = {0, 0, 0};
    fz_fill_text(ctx, device, text.get(), fz_scale(8, -8), fz_device_rgb(ctx), black, 1, fz_default_color_params);
  };
  const fz_irect window{0, -400, 1100, 0};
  GlyphMaskStore full(0);
  EXPECT_EQ(bandOf(fill, window, &full), bandOf(fill, window, nullptr));
  GlyphMaskStore store;
  EXPECT_NE(bandOf(fill, window, &store), bandOf(fill, window, nullptr));  // the masks do draw
}

// A page of text that is not filled: stroked (mode 1), clipping what is painted after it (mode 7), and filled
// and clipping (mode 4, whose clip half goes by outline). Or a page of Type 3 glyphs, filled.
std::string unfilledTextPdf(bool type3) {
  if (!type3) {
    return rastertest::onePagePdf(
        {"/MediaBox [0 0 400 760] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>",
         "",
         {rastertest::streamObject("BT /F1 30 Tf 1 Tr 2 w 40 700 Td (Stroked text) Tj ET "
                                   "q BT /F1 40 Tf 7 Tr 40 600 Td (Clipping) Tj ET 0 0 1 rg 30 590 300 60 re f Q "
                                   "q BT /F1 30 Tf 4 Tr 40 500 Td (Fill and clip) Tj ET 0 0 1 rg 30 495 100 20 re f Q"),
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
  }
  std::string charProcs, differences;
  std::vector<std::string> objects{
      rastertest::streamObject("BT /F2 24 Tf 40 400 Td (abcabc) Tj ET BT /F2 9 Tf 40 300 Td (cab) Tj ET"), ""};
  const std::string letters = "abc";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int object = static_cast<int>(4 + objects.size());
    objects.push_back(rastertest::streamObject("600 0 0 0 600 700 d1 50 0 400 " + std::to_string(300 + 100 * i) +
                                               " re f 300 200 m 550 650 l 100 650 l h f"));
    charProcs += " /" + letters.substr(i, 1) + " " + std::to_string(object) + " 0 R";
    differences += " " + std::to_string(97 + i) + " /" + letters.substr(i, 1);
  }
  objects[1] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs <<" + charProcs + " >> /Encoding << /Type /Encoding /Differences [" + differences +
               "] >> /FirstChar 97 /LastChar 99 /Widths [600 600 600] /Resources << >> >>";
  return rastertest::onePagePdf(
      {"/MediaBox [0 0 400 760] /Contents 4 0 R /Resources << /Font << /F2 5 0 R >> >>", "", objects});
}

// The page rendered at 2 pixels a point with and without masks, after the coverage step or all passes: the
// number of bytes that differ, each outside the rows from `first` to `end` failing the test.
std::size_t differingBytes(const std::string& pdf, std::int64_t first, std::int64_t end) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(pdf);
  RenderRequest request;
  request.dpi = 144;
  std::size_t differing = 0;
  for (const RenderStep stopAfter : {RenderStep::coverage, RenderStep::frame}) {
    RenderTuning withMasks{kBandBudget, 2};
    withMasks.stopAfter = stopAfter;
    RenderTuning withoutMasks = withMasks;
    withoutMasks.glyphMasks = false;
    CancelFlag cancel;
    const std::optional<RasterImage> stamped = render(snapshot, request, cancel, withMasks);
    const std::optional<RasterImage> outlined = render(snapshot, request, cancel, withoutMasks);
    EXPECT_TRUE(stamped && outlined);
    if (!stamped || !outlined) return 0;
    EXPECT_EQ(stamped->bytes().size(), outlined->bytes().size());
    const auto rowBytes = static_cast<std::size_t>(stamped->width() * 4);
    for (std::size_t i = 0; i < std::min(stamped->bytes().size(), outlined->bytes().size()); ++i) {
      if (stamped->bytes()[i] == outlined->bytes()[i]) continue;
      ++differing;
      const auto row = static_cast<std::int64_t>(i / rowBytes);
      EXPECT_TRUE(row >= first && row < end) << "up to step " << static_cast<int>(stopAfter) << " row " << row;
      if (row < first || row >= end) return differing;
    }
  }
  return differing;
}

TEST(GlyphStamps, StrokedAndClippingTextDrawsAsWithoutMasks) {
  // Only mode 4's fill half is stamped: rows of page y 490 to 532, from the top at 760, at 2 pixels a point.
  EXPECT_GT(differingBytes(unfilledTextPdf(false), (760 - 532) * 2, (760 - 490) * 2), 0u);
}

TEST(GlyphStamps, Type3TextDrawsAsWithoutMasks) { EXPECT_EQ(differingBytes(unfilledTextPdf(true), 0, 0), 0u); }

}  // namespace
}  // namespace raster::PageRasterizer
