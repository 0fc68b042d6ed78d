/*
 * Checks that pages drawn through a drawing context look as MuPDF draws them, and that the drawing
 * options take effect. The corpus test renders each page twice, first directly with MuPDF and then
 * through a context over the same pixel area, and compares the samples. The other tests draw small
 * generated PDFs and look at chosen pixels, or compare transforms without drawing. A pixmap is
 * read only after its context has finished, either by an explicit call or at the end of an inner
 * scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "GfxFixtures.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/Reader.h"
#include "support/TestSupport.h"

using gfx::Affine;
using gfx::Context;
using gfx::Pixmap;

namespace {

// A document of the corpus, unlocked with the empty password when it needs one; nullptr when unusable.
std::shared_ptr<pdf::Document> openCorpusDocument(const std::string& name) {
  // Files that cannot be read or opened end up as nullptr, so the corpus loop skips them instead
  // of failing.
  try {
    auto doc = pdf::Document::open(testsupport::readBytes(testsupport::corpusFile(name)));
    if (doc->isLocked() && !doc->unlock("")) return nullptr;
    return doc;
  } catch (const std::exception&) {
    return nullptr;
  }
}

struct Render {
  Pixmap pixmap;
  // The page's rectangle in whole pixels, which need not start at (0, 0). The second render takes
  // it over so that both pixmaps have the same size and origin.
  fz_irect area;
};

// MuPDF's own render of the page (contents and annotations) at `scale`.
Render plainRender(pdf::Page& page, float scale) {
  fz_page* fzPage = page.liveFzPage();
  const fz_matrix m = fz_scale(scale, scale);
  const fz_irect area = mupdf::guarded([&](fz_context* ctx) { return fz_round_rect(fz_transform_rect(fz_bound_page(ctx, fzPage), m)); });
  Render r{Pixmap(area.x1 - area.x0, area.y1 - area.y0), area};
  fz_pixmap* pix = r.pixmap.get();
  mupdf::guarded([&](fz_context* ctx) {
    // The draw device places pixels by the pixmap's origin, so it is moved to the area's corner
    // for the run. Without this, a page whose area starts elsewhere would be drawn shifted or cut.
    // It goes back to 0 afterwards.
    pix->x = area.x0;
    pix->y = area.y0;
    fz_device* dev = fz_new_draw_device(ctx, fz_identity, pix);
    fz_try(ctx) {
      fz_run_page(ctx, fzPage, dev, m, nullptr);
      // Closing flushes the device and can throw, so it belongs inside the try; the drop has to
      // happen on both paths.
      fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) fz_rethrow(ctx);
    pix->x = pix->y = 0;
  });
  return r;
}

// The same page drawn through a context whose user space is the pixmap's, y up.
Pixmap contextRender(pdf::Page& page, float scale, const fz_irect& area) {
  Pixmap pixmap(area.x1 - area.x0, area.y1 - area.y0);
  Context c = Context::forPixmap(pixmap);
  // user space -> MuPDF page space -> pixels (y down) -> the context's y-up pixel space
  const Affine toPixels = page.userToPage()
                              .concatenating(Affine::scale(scale, scale))
                              .concatenating(Affine::translation(-area.x0, -area.y0))
                              .concatenating({1, 0, 0, -1, 0, static_cast<double>(area.y1 - area.y0)});
  // For a page 792 high at scale 1.5 the area is 1188 pixels high: the page's top edge, y = 0 in
  // MuPDF's space, becomes 1188 in the y-up space, which is the pixmap's first row.
  c.concat(toPixels);
  pdf::drawPage(c, page);
  c.finish();
  return pixmap;
}

struct Difference {
  int pixels = 0;
  int largest = 0;
};

// A pixel counts once however many of its channels differ, and the largest channel difference is
// kept beside the count. The loops follow the size of a, so b must be at least as large.
Difference compare(const Pixmap& a, const Pixmap& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    const std::uint8_t* p = a.samples() + static_cast<size_t>(y) * a.stride();
    const std::uint8_t* q = b.samples() + static_cast<size_t>(y) * b.stride();
    for (int x = 0; x < a.width() * 4; x += 4) {
      int worst = 0;
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(p[x + k] - q[x + k]));
      d.pixels += worst > 0;
      d.largest = std::max(d.largest, worst);
    }
  }
  return d;
}

TEST(PageDrawingTest, MatchesPlainMuPdfRenderOnCorpusPages) {
  RAV_REQUIRE_CORPUS();
  int compared = 0;
  Difference overall;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string name = row.at("file");
    auto doc = openCorpusDocument(name);
    if (!doc) continue;
    for (int i = 0; i < std::min(doc->pageCount(), 4); ++i) {
      auto page = doc->page(i);
      Render plain = plainRender(*page, 1.5f);
      Pixmap ours = contextRender(*page, 1.5f, plain.area);
      // The pixel limit below is one in a thousand, rounded down: a 612 by 792 page at 1.5 gives
      // 918 x 1188 = 1090584 pixels, so up to 1090 may differ.
      const Difference d = compare(plain.pixmap, ours);
      // Transforms are composed in another order, so an edge pixel may round differently; nothing more.
      EXPECT_LE(d.pixels, plain.pixmap.width() * plain.pixmap.height() / 1000) << name << " page " << i;
      EXPECT_LE(d.largest, 8) << name << " page " << i;
      if (name == "pub-qpdf-boxes-rotate.pdf" && i == 1) {
        gfxtest::saveShot(plain.pixmap, "gfx-page-plain.png");
        gfxtest::saveShot(ours, "gfx-page-context.png");
      }
      overall.pixels += d.pixels;
      overall.largest = std::max(overall.largest, d.largest);
      ++compared;
    }
  }
  // Unusable files are skipped silently, so this keeps the test from passing with hardly any page
  // compared.
  EXPECT_GT(compared, 40);
  RecordProperty("pagesCompared", compared);
  RecordProperty("pixelsDiffering", overall.pixels);
  RecordProperty("largestDifference", overall.largest);
}

TEST(PageDrawingTest, ContentsAreClippedToTheDisplayBox) {
  // Text at (36, 700) lies outside a crop box that ends at y = 600.
  const auto doc = pdf::Document::open(gfxtest::makePdf({{612, 792, {0, 0, 612, 600}, 0, "Outside"}}));
  auto page = doc->page(0);
  // The media box round shows that the text does leave ink in these rows, so the empty result for
  // the crop box comes from clipping.
  for (pdf::Box box : {pdf::Box::crop, pdf::Box::media}) {
    Pixmap pixmap(612, 792);
    {
      Context c = Context::forPixmap(pixmap);
      pdf::PageDrawOptions options;
      options.displayBox = box;
      pdf::drawPage(c, *page, options);
    }
    int ink = 0;
    // Rows count from the top, so rows 0 to 191 are the strip from y = 792 down to y = 600, just
    // above the crop box.
    for (int y = 0; y < 792 - 600; ++y)
      for (int x = 0; x < 612; ++x) ink += gfxtest::alphaAt(pixmap, x, y) > 0;
    EXPECT_EQ(ink > 0, box == pdf::Box::media);
  }
}

TEST(PageDrawingTest, AnnotationsFollowSwitchSkipPredicateThenOverlays) {
  const auto doc = pdf::Document::open(gfxtest::makePdf({{612, 792, {}, 0, "Marked", true}}));
  auto page = doc->page(0);
  struct Case {
    bool displays;
    bool skip;
    bool overlay;
    std::uint32_t centre;
  };
  const Case cases[] = {
      {true, false, false, 0xFF0000FF},   // the red square annotation
      {false, false, false, 0},           // switch off
      {true, true, false, 0},             // skipped
      {true, false, true, 0x0000FFFF},    // overlay drawn last, over the annotation
  };
  for (const Case& k : cases) {
    Pixmap pixmap(612, 792);
    {
      Context c = Context::forPixmap(pixmap);
      pdf::PageDrawOptions options;
      options.displaysAnnotations = k.displays;
      if (k.skip) options.skipAnnotation = [](pdf_annot*) { return true; };
      if (k.overlay)
        options.drawOverlays = [](Context& over) {
          // The blue square spans 140 to 160 both ways, so it covers the tested centre (150, 150)
          // of the red annotation.
          over.setFillColor({0, 0, 1, 1});
          over.fillRect({140, 140, 20, 20});
        };
      pdf::drawPage(c, *page, options);
    }
    EXPECT_EQ(gfxtest::pixelAt(pixmap, 150, 792 - 150), k.centre);
  }
}

TEST(PageDrawingTest, ReaderPagesDrawLikeLivePages) {
  const auto bytes = gfxtest::makePdf({{400, 300, {}, 90, "Reader", true}});
  const auto doc = pdf::Document::open(bytes);
  const auto reader = pdf::Reader::open(bytes);
  ASSERT_TRUE(reader);
  // The pixmaps keep the unrotated 400 by 300 size although the page has /Rotate 90: drawing here
  // stays in user space, and the red square is expected at its unrotated place.
  Pixmap live(400, 300), copy(400, 300);
  {
    Context c = Context::forPixmap(live);
    pdf::drawPage(c, *doc->page(0));
  }
  {
    Context c = Context::forPixmap(copy);
    pdf::drawPage(c, *reader, 0);
  }
  EXPECT_EQ(compare(live, copy).pixels, 0);
  EXPECT_EQ(gfxtest::pixelAt(copy, 150, 300 - 150), 0xFF0000FFu);
}

TEST(PageDrawingTest, DisplayTransformMatchesMuPdfPageSpace) {
  // MuPDF's page space is y down from the top-left of the (rotated) crop box; ours is y up from the
  // bottom-left. They must agree up to that flip.
  for (int rotate : {0, 90, 180, 270}) {
    const auto doc = pdf::Document::open(gfxtest::makePdf({{300, 500, {10, 20, 290, 470}, rotate, "x"}}));
    auto page = doc->page(0);
    const Affine ours = pdf::displayTransform(page->bounds(pdf::Box::crop), page->rotation());
    const fz_rect shown = mupdf::guarded([&](fz_context* ctx) { return fz_bound_page(ctx, page->liveFzPage()); });
    // The flip needs the height as shown. The crop box is 280 by 450, so that is 450 at 0 and 180
    // degrees and 280 at 90 and 270. Unrotated, the corner (10, 20) is (0, 450) in MuPDF's space
    // and (0, 0) after the flip.
    const Affine flip{1, 0, 0, -1, 0, static_cast<double>(shown.y1 - shown.y0)};
    const Affine mupdfs = page->userToPage().concatenating(flip);
    // Three points that are not on one line settle an affine transform, so agreement here means
    // agreement everywhere, within the tolerance.
    for (gfx::Point p : {gfx::Point{10, 20}, gfx::Point{290, 20}, gfx::Point{100, 400}}) {
      EXPECT_NEAR(ours.apply(p).x, mupdfs.apply(p).x, 1e-3) << rotate;
      EXPECT_NEAR(ours.apply(p).y, mupdfs.apply(p).y, 1e-3) << rotate;
    }
  }
}

}  // namespace
