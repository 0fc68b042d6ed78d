// Drawing a text-heavy A4 page at 2x into a pixel map: through gfx::Context and page drawing, against
// MuPDF's own page render of the same page.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"

namespace {

constexpr float kScale = 2;

// 64 lines of 10-point text in an embedded font, filling an A4 page.
std::vector<std::uint8_t> textHeavyPage() {
  mupdf::FontRef font = mupdf::FontRef::adopt(mupdf::guarded([](fz_context* ctx) {
    return fz_new_font_from_file(ctx, nullptr, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0);
  }));
  const std::string words = "The quick brown fox jumps over the lazy dog while seven wizards quietly judge boxing matches. ";
  gfx::PdfBuilder builder;
  gfx::Context& c = builder.beginPage(gfx::Rect{0, 0, 595, 842});
  for (int line = 0; line < 64; ++line) {
    gfx::GlyphRun run;
    run.font = font;
    run.size = 10;
    double x = 40;
    for (size_t i = 0; i < words.size() && x < 555; ++i) {
      const unsigned char ch = words[(i + line * 7) % words.size()];
      const int gid = mupdf::guarded([&](fz_context* ctx) { return fz_encode_character(ctx, font.get(), ch); });
      run.glyphs.push_back({gid, ch, x, 800.0 - line * 12});
      x += 10 * mupdf::guarded([&](fz_context* ctx) { return fz_advance_glyph(ctx, font.get(), gid, 0); });
    }
    c.drawGlyphRun(run);
  }
  return builder.finish();
}

struct Fixture {
  std::shared_ptr<pdf::Document> document = pdf::Document::open(textHeavyPage());
  std::shared_ptr<pdf::Page> page = document->page(0);
  fz_irect area = mupdf::guarded([&](fz_context* ctx) {
    return fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page->liveFzPage()), fz_scale(kScale, kScale)));
  });
  gfx::Pixmap pixmap{area.x1 - area.x0, area.y1 - area.y0};
};

// Never destroyed: MuPDF's context of the main thread is gone by the time static objects are.
Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

void BM_PlainMuPdfRender(benchmark::State& state) {
  Fixture& f = fixture();
  fz_pixmap* pix = f.pixmap.get();
  fz_page* page = f.page->liveFzPage();
  for (auto _ : state) {
    mupdf::guarded([&](fz_context* ctx) {
      fz_clear_pixmap(ctx, pix);
      fz_device* dev = fz_new_draw_device(ctx, fz_identity, pix);
      fz_try(ctx) {
        fz_run_page(ctx, page, dev, fz_scale(kScale, kScale), nullptr);
        fz_close_device(ctx, dev);
      }
      fz_always(ctx) fz_drop_device(ctx, dev);
      fz_catch(ctx) fz_rethrow(ctx);
    });
    benchmark::DoNotOptimize(f.pixmap.samples());
  }
}
BENCHMARK(BM_PlainMuPdfRender)->Unit(benchmark::kMillisecond);

void drawThroughContext(benchmark::State& state, gfx::Antialiasing antialiasing) {
  Fixture& f = fixture();
  const gfx::Affine upright = pdf::displayTransform(f.page->bounds(pdf::Box::crop), f.page->rotation());
  for (auto _ : state) {
    mupdf::guarded([&](fz_context* ctx) { fz_clear_pixmap(ctx, f.pixmap.get()); });
    gfx::Context c = gfx::Context::forPixmap(f.pixmap, kScale, antialiasing);
    c.concat(upright);
    pdf::drawPage(c, *f.page);
    c.finish();
    benchmark::DoNotOptimize(f.pixmap.samples());
  }
}

void BM_ContextRender(benchmark::State& state) { drawThroughContext(state, gfx::Antialiasing::smooth); }
BENCHMARK(BM_ContextRender)->Unit(benchmark::kMillisecond);

// For reference: the aliased target outlines every glyph instead of using cached glyph bitmaps.
void BM_ContextRenderAliased(benchmark::State& state) { drawThroughContext(state, gfx::Antialiasing::aliased); }
BENCHMARK(BM_ContextRenderAliased)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
