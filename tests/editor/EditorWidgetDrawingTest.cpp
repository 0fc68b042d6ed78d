// What the editor view shows of a form widget whose value a name operation paints, by both routes, and the
// page view's selection and find marks over pages drawn from matched rasters.

#include <QScrollBar>
#include <QTest>

#include "EditorFixture.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/text/FontService.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {
namespace {

// Given as origin and size, where the PDF's /Rect below gives corners: 50 + 200 = 250 and 200 + 40
// = 240.
constexpr gfx::Rect kField{50, 200, 200, 40};

// One 300 x 400 page saying "Hello" at the top, with a text field whose own appearance fills it pure blue.
std::shared_ptr<pdf::Document> fieldDocument(bool withField = true) {
  // The text is 24 points high and starts at (60, 330), which the selection point and the compared
  // area in the last test rely on.
  const std::string content = "BT /F1 24 Tf 60 330 Td (Hello) Tj ET";
  const std::string appearance = "0 0 1 rg 0 0 200 40 re f";
  // The objects refer to each other by their place in this list, the first being object 1, so
  // inserting or moving one means renumbering the references. Without the field only the page's
  // /Annots entry goes; the field object and its form entry remain.
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R ") +
          (withField ? "/Annots [5 0 R]" : "") + " /Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ada) /F 4 /Rect [50 200 250 240] /P 3 0 R"
      " /AP << /N 6 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Length " + std::to_string(appearance.size()) +
          " >>\nstream\n" + appearance + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  return pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The operation painting the field's value, on no background of its own.
forms::NameDrawOp nameOp() {
  // The text differs from the field's stored value, and there is no background to cover what lies
  // beneath. If the widget's own appearance were drawn as well, its blue would show around the
  // letters.
  return forms::NameDrawOp{.pageIndex = 0,
                           .text = QStringLiteral("Ada Lovelace"),
                           .bounds = kField,
                           .font = *text::FontService::fontNamed("Helvetica", 12),
                           .color = gfx::Rgba::black(),
                           .centered = false,
                           .alignment = forms::DocumentFont::Alignment::left,
                           .leadingInset = 2,
                           .chrome = {.rotation = 0,
                                      .comb = false,
                                      .maxLength = std::nullopt,
                                      .background = std::nullopt,
                                      .border = std::nullopt,
                                      .baselineFraction = std::nullopt}};
}

class EditorWidgetTest : public EditorTest {
 protected:
  // Shows the view and returns what it shows once every page image is placed.
  QImage shown(EditorPDFView& view) {
    // One grab may only record misses or start drawing, and the result shows in a later one, hence
    // the repeated rounds. Each advances the clock by 0.3 seconds, past the fifth of a second for
    // which an interaction holds matched rasters back.
    for (int round = 0; round < 10; ++round) {
      clock.advance(0.3);
      view.viewport()->grab();
      settle();
      waitUntil([&] { return !view.isDrawing(); });
    }
    // In this format alpha reads as opaque, so pixels can be compared directly with qRgb values.
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // QRect's bottom and right are the last row and column inside it, so both loops include them.
  // The area must lie within the image.
  static int count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& is) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += is(image.pixel(x, y));
    return n;
  }
};

TEST_F(EditorWidgetTest, AWidgetANameOperationPaintsShowsOnceAndKeepsItsFlags) {
  for (const bool liveText : {true, false}) {
    SCOPED_TRACE(liveText ? "live text" : "plain");
    auto document = fieldDocument();
    EditorPDFView view(*cache);
    // With matched rendering off the cache plays no part, and the two rounds compare live text
    // with the plain drawing.
    view.acrobatMatchedRendering = false;
    view.drawOpsForPage = [](pdf::Page&) { return std::vector<forms::NameDrawOp>{nameOp()}; };
    view.setLiveTextEnabled(liveText);
    view.resize(400, 500);
    view.setDocument(document);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto page = view.page(0);
    auto widget = page->annotations().all().front();
    const QImage image = shown(view);
    // Three pixels are trimmed from each side to keep blended edge pixels out of the counts.
    const QRect field = view.pageToView(kField, *page).toAlignedRect().adjusted(3, 3, -3, -3);
    // The blue count must be exactly zero, since the dark count below cannot stand alone: pure
    // blue has a qGray of 39 and would pass as dark too.
    EXPECT_EQ(count(image, field, [](QRgb p) { return p == qRgb(0, 0, 255); }), 0) << "the widget's own look";
    EXPECT_GT(count(image, field, [](QRgb p) { return qGray(p) < 100; }), 10) << "the value";
    // The widget's own look has to be left out while drawing, without hiding the annotation
    // through its flags.
    EXPECT_TRUE(widget->shouldDisplay());
    // The PDF library is asked directly, so a change made and then taken back during drawing can
    // show up even where the flags look untouched.
    const bool changed = mupdf::guarded(
        [live = document->pdfDocument()](fz_context* ctx) { return pdf_has_unsaved_changes(ctx, live) != 0; });
    EXPECT_FALSE(changed) << "drawing writes nothing into the document";
  }
}

TEST_F(EditorWidgetTest, SelectionAndFindMarksShowOverAMatchedPage) {
  useMatchedRasteriser();
  auto document = fieldDocument(false);
  EditorPDFView view(*cache);
  view.resize(400, 500);
  view.setDocument(document);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto page = view.page(0);
  shown(view);
  // Built from the view's scale times its backing factor, so that it is the grid of device pixels:
  // a scale of 1.2 on a display with factor 2 gives 2.4 pixels a point.
  const auto grid = raster::RasterScale::deviceGrid(
      view.pageBounds(*page), gfx::Affine{view.scaleFactor() * view.backingScaleFactor(), 0, 0,
                                          view.scaleFactor() * view.backingScaleFactor(), 0, 0});
  ASSERT_TRUE(grid);
  // The marks are to be tested over a matched raster, so the test goes on only once the cache has
  // one for this grid.
  ASSERT_TRUE(waitUntil([&] {
    return cache->lookUpWholePage(page->stableID(), *grid, pdf::Box::crop).result ==
           rastercache::MatchedRasterCache::Lookup::Result::hit;
  }));

  // Both ends are the same point inside the text; word granularity widens this empty range to the
  // whole word.
  const pdf::TextSelection hello =
      view.selectionBetween(*page, {60, 340}, *page, {60, 340}, ui::SelectionGranularity::words);
  ASSERT_FALSE(hello.isEmpty());
  // The area runs from 60 to 120 points across and 325 to 350 up, around the word's baseline at
  // 330.
  const QRect words = view.pageToView(gfx::Rect{60, 325, 60, 25}, *page).toAlignedRect();
  const QImage before = shown(view);
  view.setHighlightedSelections({hello});
  const QImage found = shown(view);
  // The find marks are removed before the selection is set, so the last image differs from the
  // first by the selection alone.
  view.setHighlightedSelections({});
  view.setCurrentSelection(hello);
  const QImage selected = shown(view);
  const auto differing = [&](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = words.top(); y <= words.bottom(); ++y)
      for (int x = words.left(); x <= words.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  // Over a hundred changed pixels are required, so a few stray ones do not pass for a mark.
  EXPECT_GT(differing(before, found), 100);
  EXPECT_GT(differing(before, selected), 100);
}

}  // namespace
}  // namespace editor::testing
