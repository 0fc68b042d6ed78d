// The stamps' glyphs and unsnapped origins against what MuPDF itself draws for the same page: the glyph
// ids and positions its interpreter hands to a device, and the origins of its structured text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"
#include "raster/ContentText.h"
#include "raster/PageFixture.h"
#include "raster/TextInterpreter.h"
#include "raster/GlyphPassFixtures.h"

namespace raster::UnhintedCoverage {
namespace {

struct DrawnGlyph {
  int glyph;
  double x;
  double y;
};

// The device is allocated by MuPDF as raw memory and no C++ constructor runs, so the glyphs sit in
// a fixed array instead of a vector. Glyphs beyond this number are not recorded, so keep the test
// pages well below it.
constexpr int kMaxGlyphs = 1024;

// A device that records each filled glyph with its origin in the space the list is run in.
struct GlyphTraceDevice {
  // Must stay the first member: MuPDF handles the device through a pointer to this base, and the
  // callback casts that pointer back to the whole struct.
  fz_device super;
  DrawnGlyph glyphs[kMaxGlyphs];
  int count;
};

void traceFillText(fz_context*, fz_device* device, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                   float, fz_color_params) {
  auto* trace = reinterpret_cast<GlyphTraceDevice*>(device);
  for (const fz_text_span* span = text->head; span; span = span->next) {
    for (int i = 0; i < span->len && trace->count < kMaxGlyphs; ++i) {
      // Span items hold positions before the transformation; ctm brings them into the space of the
      // list.
      const fz_point origin = fz_transform_point(fz_make_point(span->items[i].x, span->items[i].y), ctm);
      trace->glyphs[trace->count++] = {span->items[i].gid, origin.x, origin.y};
    }
  }
}

// Runs the list with the identity matrix and an infinite area, so positions stay in the list's own
// space and nothing is culled.
std::vector<DrawnGlyph> drawnGlyphs(fz_display_list* list) {
  // MuPDF raises errors by longjmp, which skips destructors. The buffer is therefore owned outside
  // the guarded call, and the code inside moves only plain data.
  auto trace = std::make_unique<GlyphTraceDevice>();
  GlyphTraceDevice* out = trace.get();
  const int count = mupdf::guarded([&](fz_context* ctx) {
    auto* device = fz_new_derived_device(ctx, GlyphTraceDevice);
    device->super.fill_text = traceFillText;
    device->count = 0;
    fz_run_display_list(ctx, list, &device->super, fz_identity, fz_infinite_rect, nullptr);
    // A device has to be closed before it is dropped, and its glyphs copied out before the drop
    // frees them.
    fz_close_device(ctx, &device->super);
    std::memcpy(out->glyphs, device->glyphs, sizeof device->glyphs);
    const int n = device->count;
    fz_drop_device(ctx, &device->super);
    return n;
  });
  return {trace->glyphs, trace->glyphs + count};
}

struct TextOrigin {
  int c;
  double x;
  double y;
};

// Copies the characters into plain values, since the structured text page and its linked lists go
// away when the function returns.
std::vector<TextOrigin> textOrigins(fz_display_list* list) {
  auto page = mupdf::StextPageRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_stext_page_from_display_list(ctx, list, nullptr); }));
  std::vector<TextOrigin> origins;
  for (fz_stext_block* block = page.get()->first_block; block; block = block->next) {
    // The block's union holds lines only for text blocks; reading it for another type would follow
    // wrong pointers.
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) origins.push_back({ch->c, ch->origin.x, ch->origin.y});
  }
  return origins;
}

// Objects are numbered by position: the content stream comes first and is object 4, and the font's
// objects follow from 5. The order must match the references in the page entries.
rastertest::OnePage fixturePage(const std::string& content, const std::string& pageExtras = "") {
  rastertest::OnePage page;
  page.pageEntries = "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> " + pageExtras;
  page.objects = {rastertest::streamObject(content)};
  const auto font = rastertest::squareTriangleFontObjects(5);
  page.objects.insert(page.objects.end(), font.begin(), font.end());
  return page;
}

TEST(TextOracle, StampsMatchTheGlyphsMuPdfDraws) {
  struct Case {
    const char* label;
    std::string content;
    std::string pageExtras;
  };
  // The cases vary one source of movement at a time. In TJ, -250 at 12 points adds 3 points and
  // 120.5 takes away 1.446. In Tm the size is 1 and the matrix scales by 12, so a spacing of 0.3
  // becomes 3.6 points.
  const Case cases[] = {
      {"rotated page", "BT /F1 12 Tf 100 700 Td (AB A) Tj ET", "/Rotate 90"},
      {"cm", "q 1.5 0 0 1.5 20 -30 cm BT /F1 10 Tf 50 300 Td (ABBA) Tj ET Q", ""},
      {"Tz", "BT /F1 12 Tf 80 Tz 100 600 Td (ABAB) Tj ET", ""},
      {"Tc", "BT /F1 12 Tf 1.5 Tc 100 500 Td (A B A) Tj ET", ""},
      {"Tw", "BT /F1 12 Tf 4 Tw 100 400 Td (A B  A) Tj ET", ""},
      {"TJ", "BT /F1 12 Tf 100 300 Td [(A) -250 (B) 120.5 (AB)] TJ ET", ""},
      {"lines", "BT /F1 11 Tf 14 TL 72 720 Td (AB) Tj T* (BA) Tj (A) ' 0 -20 TD [(B)] TJ T* (A) Tj ET", ""},
      {"Tm", "BT /F1 1 Tf 12 0 0 12 200 200 Tm 0.3 Tc (AB) Tj ET", "/Rotate 270"},
  };
  for (const Case& c : cases) {
    auto reader = rastertest::openOnePage(fixturePage(c.content, c.pageExtras));
    ASSERT_TRUE(reader) << c.label;
    const Faces faces = pageFaces(*reader, 0);
    ASSERT_EQ(faces.size(), 1u) << c.label;
    const ContentText content = contentText(*reader, 0);
    // The scale affects only the snapped paths, which are not compared here.
    const auto list = stamps(content.view(), faces, rastertest::renderAt(2));

    const auto recorded = reader->recordContents(0);
    std::vector<DrawnGlyph> drawn;
    for (const DrawnGlyph& g : drawnGlyphs(recorded.get())) {
      if (g.glyph != rastertest::kBlankGlyph) drawn.push_back(g);  // the space has no outline to stamp
    }
    // Equal counts make the shared index below valid, and the check for an empty list keeps a page
    // without any glyphs from passing unnoticed.
    ASSERT_EQ(list.size(), drawn.size()) << c.label;
    ASSERT_FALSE(list.empty()) << c.label;
    const auto origins = textOrigins(recorded.get());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].glyph, drawn[i].glyph) << c.label << " #" << i;
      EXPECT_NEAR(list[i].origin.x, drawn[i].x, 0.01) << c.label << " #" << i;
      EXPECT_NEAR(list[i].origin.y, drawn[i].y, 0.01) << c.label << " #" << i;
      // With blanks filtered out, the square and the triangle are the two glyphs left.
      const int character = list[i].glyph == rastertest::kSquareGlyph ? 'A' : 'B';
      // Structured text arranges characters into lines of its own and includes spaces, so the
      // match is by character and position, not by index.
      const bool found = std::any_of(origins.begin(), origins.end(), [&](const TextOrigin& o) {
        return o.c == character && std::abs(o.x - list[i].origin.x) < 0.01 && std::abs(o.y - list[i].origin.y) < 0.01;
      });
      EXPECT_TRUE(found) << c.label << " #" << i << " has no structured text character at its origin";
    }
  }
}

}  // namespace
}  // namespace raster::UnhintedCoverage
