// What the matched render paints over a page: annotation marks recorded from the document, replayed widget
// values and name operations, held against MuPDF's own drawing of those annotations; the unhinted pass
// restamps the replayed values and changes nothing else; the band shortcuts stay exact.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>

#include "CoverageFixtures.h"
#include "RasterFixtures.h"
#include "forms/AppearanceReplay.h"
#include "forms/EmbeddedFontCollection.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageRun.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/text/FontService.h"
#include "raster/PageFixture.h"
#include "raster/PageRasterizer.h"
#include "raster/TrueTypeFixture.h"
#include "raster/UnhintedPaint.h"
#include "support/PdfFromObjects.h"

namespace raster::PageRasterizer {
namespace {

constexpr double kScale = 2;  // pixels per point
// Page points with y upwards, as x, y, width and height: the PDF's /Rect [40 120 100 160] is {40,
// 120, 60, 40} here. The first two must match the annotations' /Rect entries below.
const gfx::Rect kSquareRect{40, 120, 60, 40};
const gfx::Rect kWidgetRect{150, 100, 100, 30};
const gfx::Rect kOpRect{150, 30, 100, 30};
const std::string kWidgetFont = "QzxOverlaySquares";
// Serves both as the widget's appearance stream in the PDF and as the input of the replay, so both
// drawings start from the same operators. It must stay below kWidgetFont, from which it is built
// during initialisation.
const std::string kWidgetStream = "/Tx BMC BT /" + kWidgetFont + " 12 Tf 0 g 4 9 Td (ABAB) Tj ET EMC";

// A 300 x 200 page with Helvetica text (no embedded face) and a rule in its content, a Square annotation
// (a blue box crossed by a red line) and a text field showing "ABAB" in the square-and-triangle font.
std::string annotatedPagePdf() {
  // One width for each code from 32 to 66: 250 for the space, 32 zeros for 33 to 64, then 700 for
  // A and 500 for B, 35 in all.
  std::string widths = "250";
  for (int code = 33; code < 65; ++code) widths += " 0";
  widths += " 700 500";
  // The font's objects are numbered from 10, because nine objects come before them in the file.
  std::vector<std::string> font = rastertest::trueTypeFontObjects(
      10, rastertest::squareTriangleFont(kWidgetFont),
      "/BaseFont /" + kWidgetFont + " /FirstChar 32 /LastChar 66 /Widths [" + widths + "]");
  // An object's number is its place in this list, counted from 1, so inserting one shifts each
  // reference after it, including the 10 given to the font above.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
      "/Resources << /Font << /Helv 9 0 R >> >> /Annots [5 0 R 6 0 R] >>",
      rastertest::streamObject("BT /Helv 12 Tf 20 20 Td (Hi) Tj ET 0 g 20 60 40 0.6 re f"),
      "<< /Type /Annot /Subtype /Square /Rect [40 120 100 160] /C [0 0 1] /F 4 /AP << /N 7 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (ABAB) /F 4 /Rect [150 100 250 130] "
      "/DA (/" + kWidgetFont + " 12 Tf 0 g) /AP << /N 8 0 R >> >>",
      rastertest::streamObject("0 0 1 rg 0 0 60 40 re f 1 0 0 RG 5 w 10 10 m 50 30 l S",
                               "/Type /XObject /Subtype /Form /BBox [0 0 60 40]"),
      rastertest::streamObject(kWidgetStream, "/Type /XObject /Subtype /Form /BBox [0 0 100 30] /Resources << /Font << /" +
                                                  kWidgetFont + " 10 0 R >> >>"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  objects.insert(objects.end(), font.begin(), font.end());
  return testsupport::pdfFromObjects(objects);
}

struct Fixture {
  std::string pdf = annotatedPagePdf();
  std::shared_ptr<pdf::Document> document;
  RasterAnnotationMark square;
  RasterReplay widget;
};

// The page's Square annotation recorded as the main thread records marks, and the widget's stream replayed.
const Fixture& fixture() {
  // Made on first use, shared by the tests of this file and never deleted. Tests take copies of
  // the mark and the replay and must not change the document.
  static const Fixture* made = [] {
    auto* f = new Fixture;
    // Registers the PDF's embedded font before the replay, whose table below sets only a name, a
    // first code and widths.
    forms::DocumentFont::registerEmbeddedFontsFromData(core::bytesOf(f->pdf), std::nullopt);
    f->document = pdf::Document::open(core::bytesOf(f->pdf));
    const std::shared_ptr<pdf::Page> page = f->document->page(0);
    pdf_page* live = page->livePage();
    // The first annotation is the Square, because /Annots lists it before the widget.
    pdf_annot* annotation = mupdf::guarded([&](fz_context* ctx) { return pdf_first_annot(ctx, live); });
    f->square.appearance = mupdf::recordPagePart(live, annotation, gfx::toFz(page->pageToUser()),
                                                 gfx::toFz(page->bounds(pdf::Box::media)));
    f->square.bounds = kSquareRect;

    // Widths are indexed by code minus first: A is 65 - 32 = 33 and B is 34. They repeat the PDF's
    // /Widths, so that replayed letters advance as MuPDF's do.
    forms::AppearanceReplay::ReplayFont replayFont;
    replayFont.first = 32;
    replayFont.widths.assign(35, 0);
    replayFont.widths[0] = 250;
    replayFont.widths[33] = 700;
    replayFont.widths[34] = 500;
    const forms::AppearanceReplay::FontTables tables{{QString::fromStdString(kWidgetFont), replayFont}};
    f->widget.bounds = kWidgetRect;
    f->widget.placement.runs = forms::AppearanceReplay::replay(core::bytesOf(kWidgetStream), tables);
    // The form's /BBox. It has the size of kWidgetRect, 100 x 30, so the value is moved into place
    // without scaling.
    f->widget.placement.bbox = {0, 0, 100, 30};
    return f;
  }();
  return *made;
}

// A value that no annotation in the PDF stands for, so MuPDF's own drawing has nothing at kOpRect
// to compare it with.
forms::NameDrawOp nameOp() {
  return forms::NameDrawOp{0,     QStringLiteral("Zoë"), kOpRect, *text::FontService::fontNamed("Helvetica", 12),
                           gfx::Rgba::black(), false, forms::DocumentFont::Alignment::left, 2, {}, {}};
}

// The fixture's page with one overlay of each kind: a mark, a replay and a name operation. Tests
// that need fewer change their own copy.
RasterPageSnapshot snapshot(bool withWorker = false) {
  RasterPageSnapshot s = rastertest::pageSnapshot(fixture().pdf, withWorker);
  s.annotationMarks = {fixture().square};
  s.replays = {fixture().widget};
  s.ops = {nameOp()};
  return s;
}

// At 72 * 2 = 144 dpi the 300 x 200 point page comes out as 600 x 400 pixels.
RenderRequest request(std::int64_t edges = 0) {
  RenderRequest r;
  r.dpi = 72 * kScale;
  r.edges = edges;
  return r;
}

// Turns a missing image into an exception, so a failed render ends the test instead of reading an
// empty optional. The cancel flag is never raised.
RasterImage rendered(const RasterPageSnapshot& s, const RenderRequest& r, const RenderTuning& tuning = {}) {
  CancelFlag cancel;
  std::optional<RasterImage> image = render(s, r, cancel, tuning);
  if (!image) throw std::runtime_error("render gave nothing");
  return *image;
}

// MuPDF's own drawing of the page and all its annotations, without antialiasing of ours.
QImage plainMuPdfRender() {
  const std::shared_ptr<pdf::Page> page = fixture().document->page(0);
  fz_page* live = page->liveFzPage();
  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap_from_page(ctx, live, fz_scale(kScale, kScale), fz_device_rgb(ctx), 0);
  }));
  fz_pixmap* p = pixmap.get();
  QImage image(p->w, p->h, QImage::Format_RGB888);
  // Copied row by row, since QImage pads its rows to four bytes and the pixmap has a stride of its
  // own. Without alpha a pixel is three bytes.
  for (int y = 0; y < p->h; ++y) std::copy_n(p->samples + y * p->stride, p->w * 3, image.scanLine(y));
  return image.convertToFormat(QImage::Format_RGBA8888);
}

QImage qimageOf(const RasterImage& image) { return image.image().convertToFormat(QImage::Format_RGBA8888); }

// The pixels of a page-space rectangle widened by `margin` pixels.
QRect pixelsOf(const gfx::Rect& rect, int height, int margin) {
  // Page y runs upwards and image rows downwards, so the top row comes from maxY. For the Square
  // in a 400-row image with margin 6: left 80 - 6 = 74, top 400 - 320 - 6 = 74, size 132 x 92.
  return QRect(int(rect.minX() * kScale) - margin, height - int(rect.maxY() * kScale) - margin,
               int(rect.width * kScale) + 2 * margin, int(rect.height * kScale) + 2 * margin);
}

// The bounding box of the clearly inked pixels inside `area`.
QRect inkBox(const QImage& image, const QRect& area) {
  // Starts null, and uniting with a null rectangle gives the other one, so an area without ink
  // returns an empty box.
  QRect box;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
      const QRgb c = image.pixel(x, y);
      // The darkest channel decides, so pure blue and pure red count as ink, while white and faint
      // edge pixels do not.
      if (std::min({qRed(c), qGreen(c), qBlue(c)}) < 160) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// Keeps the pictures for looking at; the results of the calls are ignored, so a failed save fails
// no test.
void save(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/overlays");
  QDir().mkpath(folder);
  image.save(folder + "/" + name + ".png");
}

TEST(OverlayRender, MarksAndReplaysLandWhereMuPdfDrawsThoseAnnotations) {
  ASSERT_EQ(fixture().widget.placement.runs.size(), 1u);
  const QImage ours = qimageOf(rendered(snapshot(), request()));
  const QImage plain = plainMuPdfRender();
  ASSERT_EQ(ours.size(), plain.size());
  save(ours, "matched");
  save(plain, "mupdf");
  // The margin of 6 pixels lets ink that lands slightly outside its rectangle show up as a shifted
  // box instead of being cut off at the edge. Each side may differ by one pixel.
  for (const gfx::Rect& rect : {kSquareRect, kWidgetRect}) {
    const QRect area = pixelsOf(rect, ours.height(), 6);
    const QRect mine = inkBox(ours, area), theirs = inkBox(plain, area);
    SCOPED_TRACE(rect.minX());
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_LE(std::abs(mine.left() - theirs.left()), 1);
    EXPECT_LE(std::abs(mine.right() - theirs.right()), 1);
    EXPECT_LE(std::abs(mine.top() - theirs.top()), 1);
    EXPECT_LE(std::abs(mine.bottom() - theirs.bottom()), 1);
  }
  // The name operation paints its value in its rectangle; without the overlays neither shows.
  EXPECT_FALSE(inkBox(ours, pixelsOf(kOpRect, ours.height(), 0)).isEmpty());
  // The page's own text and rule lie outside all three rectangles, so any ink found there could
  // only come from an overlay.
  const QImage bare = qimageOf(rendered(rastertest::pageSnapshot(fixture().pdf), request()));
  for (const gfx::Rect& rect : {kSquareRect, kWidgetRect, kOpRect})
    EXPECT_TRUE(inkBox(bare, pixelsOf(rect, bare.height(), 0)).isEmpty()) << rect.minX();
}

TEST(OverlayRender, OverlaysAreNotClippedToThePage) {
  // A render rectangle reaching 50 points past the page's top: the page's content stops 8 points past its
  // crop box, a value painted above the page still shows.
  RasterPageSnapshot s = snapshot();
  forms::NameDrawOp above = nameOp();
  // Lies 10 to 40 points above the 200-point page, beyond the 8 points the page's own content may
  // reach. In the 500-row image that is rows 20 to 79.
  above.bounds = {150, 210, 100, 30};
  s.ops = {above};
  RenderRequest r = request();
  r.renderRect = gfx::Rect{0, 0, 300, 250};
  const QImage ours = qimageOf(rendered(s, r));
  ASSERT_EQ(ours.height(), int(250 * kScale));
  EXPECT_FALSE(inkBox(ours, pixelsOf(above.bounds, ours.height(), 0)).isEmpty());
  // The same area without the operation must be blank, which shows that the ink above was the
  // operation's.
  s.ops.clear();
  const QImage without = qimageOf(rendered(s, r));
  EXPECT_TRUE(inkBox(without, pixelsOf(above.bounds, without.height(), 0)).isEmpty());
}

TEST(OverlayRender, ReplayedValuesAreRestampedEvenWithoutPageFaces) {
  // The page shows text with "Tj" in a font it does not embed: no stamps of its own, four of the widget.
  rastertest::RasterMemoryLog log;
  // The log has to exist before the render to catch its lines; the image itself is not needed.
  rendered(snapshot(), request());
  QStringList layout;
  for (const QString& line : log.lines())
    if (line.startsWith(QLatin1String("pass unhinted-layout"))) layout << line;
  ASSERT_EQ(layout.size(), 1);
  // One stamp for each letter of "ABAB".
  EXPECT_TRUE(layout[0].contains(QLatin1String("stamps 4"))) << layout[0].toStdString();
}

// Renders the page once stopped after the text step and once to the end, then compares the two
// pixel by pixel. Each changed pixel must lie at the widget, have been nearly grey before and hold
// an allowed colour afterwards.
TEST(OverlayRender, TheUnhintedPassChangesOnlyReplayedGlyphsWithinItsValues) {
  RenderTuning upToText;
  upToText.stopAfter = RenderStep::text;
  const RasterImage before = rendered(snapshot(), request(0), upToText);
  const RasterImage after = rendered(snapshot(), request(0));
  // The colours a changed pixel may end with: white, or one of the 15 ramp levels in either
  // variant of rampColour.
  std::set<std::array<std::uint8_t, 3>> values = {{255, 255, 255}};
  for (int level = 1; level <= 15; ++level) {
    values.insert(UnhintedCoverage::rampColour(level, false));
    values.insert(UnhintedCoverage::rampColour(level, true));
  }
  const QImage a = qimageOf(before), b = qimageOf(after);
  save(b, "unhinted");
  const QRect widget = pixelsOf(kWidgetRect, a.height(), 2);
  int changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb was = a.pixel(x, y), now = b.pixel(x, y);
      if (was == now) continue;
      ++changed;
      ASSERT_TRUE(widget.contains(x, y)) << x << "," << y;
      // A channel spread of at most 18 means the pixel was white, black or close to grey, so a
      // change to coloured ink such as the Square's blue would fail here.
      ASSERT_LE(std::max({qRed(was), qGreen(was), qBlue(was)}) - std::min({qRed(was), qGreen(was), qBlue(was)}), 18);
      ASSERT_TRUE(values.count({std::uint8_t(qRed(now)), std::uint8_t(qGreen(now)), std::uint8_t(qBlue(now))}))
          << x << "," << y;
    }
  // Without this the test would also pass if the unhinted pass did nothing.
  EXPECT_GT(changed, 20);
}

TEST(OverlayRender, BandShortcutsAndWorkersGiveTheSameImage) {
  const RasterPageSnapshot s = snapshot(true);
  for (const bool glyphMasks : {false, true}) {
    RenderTuning base;
    base.glyphMasks = glyphMasks;
    // The reference is drawn with edges 15 and the variants below with 0, yet their bytes must be
    // the same.
    const RasterImage reference = rendered(s, request(15), base);
    // Full colour draws every glyph from its outline: the reference of renders without masks only.
    RenderTuning exact = base;
    // Each variant starts from base and changes its own fields, so a mismatch comes from those or
    // from the edges value.
    exact.everySample = true;
    exact.fullColour = !glyphMasks;
    RenderTuning twoWorkers = base;
    twoWorkers.workers = 2;
    RenderTuning smallBands = base;
    smallBands.bandBudget = 400 * 1024;
    for (const RenderTuning& tuning : {exact, twoWorkers, smallBands}) {
      const RasterImage other = rendered(s, request(), tuning);
      // Sizes must be equal first: std::equal is given no end for the reference and would read
      // past a shorter one.
      ASSERT_EQ(other.bytes().size(), reference.bytes().size());
      EXPECT_TRUE(std::equal(other.bytes().begin(), other.bytes().end(), reference.bytes().begin())) << glyphMasks;
    }
  }
}

}  // namespace
}  // namespace raster::PageRasterizer
