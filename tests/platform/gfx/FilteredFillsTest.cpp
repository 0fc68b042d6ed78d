// A text fill drawn in several bands through a relay with remembered fills: filtered once, drawn the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "GfxFixtures.h"
#include "platform/gfx/FilteredFills.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"

namespace {

constexpr int kWidth = 160, kHeight = 48;

// Leaves out every glyph `gid`, noting each glyph it is asked about and those it left out.
struct CountingFilter {
  explicit CountingFilter(int leftOutGlyph) : gid(leftOutGlyph) {}
  int gid;
  int asked = 0;
  std::set<std::pair<float, float>> leftOut;
  static bool leaveOut(void* arg, int glyph, fz_point origin, fz_colorspace*, const float*) {
    auto* self = static_cast<CountingFilter*>(arg);
    ++self->asked;
    if (glyph != self->gid) return false;
    self->leftOut.insert({origin.x, origin.y});
    return true;
  }
};

// The text drawn in bands of `bandRows` through a relay with the filter (and the remembered fills, if any):
// each band's draw device is bounded to its rows of one RGB image.
std::vector<unsigned char> drawInBands(const fz_text* text, int bandRows, CountingFilter& filter,
                                       gfx::FilteredFills* fills) {
  gfx::RelayOptions options;
  options.fillFilter = {CountingFilter::leaveOut, &filter};
  options.filteredFills = fills;
  mupdf::PixmapRef image = mupdf::PixmapRef::adopt(mupdf::guarded([](fz_context* c) {
    fz_pixmap* p = fz_new_pixmap(c, fz_device_rgb(c), kWidth, kHeight, nullptr, 0);
    fz_clear_pixmap_with_value(c, p, 255);
    return p;
  }));
  for (int top = 0; top < kHeight; top += bandRows) {
    mupdf::guarded([&](fz_context* c) {
      const fz_irect rows{0, top, kWidth, std::min(kHeight, top + bandRows)};
      fz_device* draw = fz_new_draw_device_with_bbox(c, fz_identity, image.get(), &rows);
      fz_device* relay = nullptr;
      fz_var(relay);
      fz_try(c) {
        relay = gfx::newRelayDevice(c, draw, options);
        const float black[1] = {0};
        fz_fill_text(c, relay, text, fz_identity, fz_device_gray(c), black, 1, fz_default_color_params);
        fz_close_device(c, relay);
      }
      fz_always(c) {
        fz_drop_device(c, relay);
        fz_drop_device(c, draw);
      }
      fz_catch(c) fz_rethrow(c);
    });
  }
  const unsigned char* samples = fz_pixmap_samples(mupdf::context(), image.get());
  return {samples, samples + kWidth * kHeight * 3};
}

TEST(FilteredFillsTest, TextAcrossBandsIsFilteredOnceAndDrawnTheSame) {
  const mupdf::FontRef font = gfxtest::loadFont(gfxtest::kDejaVuSans);
  const gfx::GlyphRun run = gfxtest::glyphRun(font, "banana band", 24, 4, 30);
  mupdf::TextRef text = mupdf::TextRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_text(ctx); }));
  for (const gfx::Glyph& g : run.glyphs)
    mupdf::guarded([&](fz_context* ctx) {
      fz_show_glyph(ctx, text.get(), font.get(), fz_matrix{24, 0, 0, 24, static_cast<float>(g.x), static_cast<float>(g.y)},
                    g.gid, g.unicode, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    });
  const int glyphs = static_cast<int>(run.glyphs.size());
  const int a = run.glyphs[1].gid;

  CountingFilter unremembered(a), remembered(a);
  const std::vector<unsigned char> each = drawInBands(text.get(), 16, unremembered, nullptr);
  gfx::FilteredFills fills(mupdf::context());
  const std::vector<unsigned char> once = drawInBands(text.get(), 16, remembered, &fills);

  // Without the remembered fills each of the three bands filters the glyphs again.
  EXPECT_GE(remembered.asked, glyphs);
  EXPECT_EQ(unremembered.asked, 3 * remembered.asked);
  EXPECT_EQ(remembered.leftOut, unremembered.leftOut);
  EXPECT_EQ(remembered.leftOut.size(), 4u);  // the a's
  EXPECT_TRUE(once == each);
  // Something was left out: the drawing differs from one that keeps every glyph.
  CountingFilter keepsAll(-1);
  EXPECT_FALSE(drawInBands(text.get(), 16, keepsAll, nullptr) == once);

  // In another mode the filter may answer otherwise: the fill is filtered afresh, once.
  fills.setMode(1);
  const int askedOnce = remembered.asked;
  drawInBands(text.get(), 16, remembered, &fills);
  EXPECT_EQ(remembered.asked, 2 * askedOnce);
}

}  // namespace
