// Each adding tool driven by mouse events on an upright page and on a turned page with an offset crop box,
// then the document saved and read back by qpdf, MuPDF's and poppler's tools.

#include <cmath>
#include <functional>

#include "SavedFile.h"
#include "ToolFixture.h"
#include "platform/pdf/Page.h"

namespace editortest {
namespace {

using editor::EditorTool;

// A table of gestures feeds a single test: a row's act makes the mouse input and returns, in page
// space, the rectangle it should give, so one set of numbers serves both the upright and the
// turned page. The test compares that rectangle with the saved /Rect and then, mapped to pixels,
// with the area in which renderings of the saved and the untouched document differ. What is
// peculiar to a row's annotation goes into its check, built on the helpers for colour, width and
// points. The view and the mouse are shared between cases, but the document is shown anew before
// the tool is chosen.
constexpr double kRectTolerance = 0.01;
// Slack beyond the expected pixels, which are first rounded outwards: an edge at 199.6 becomes
// 199, and the change may start at 197.
constexpr int kPixelTolerance = 2;

// A row of the table. check may be null, and then only the subtype, the rectangle and the drawing
// are tested.
struct Gesture {
  const char* what;
  EditorTool tool;
  const char* subtype;
  // Makes the gesture on the page and returns the rectangle (page space) it should give.
  std::function<gfx::Rect(ToolTestView&, Mouse&, const pdf::Page&)> act;
  // Further checks of the saved dictionary.
  std::function<void(const SavedFile&, const QJsonObject&)> check;
  // Drawn upright whatever the page's turn (NoRotate), hanging from the rectangle's top-left corner.
  bool upright = false;
};

// A missing /CA counts as opaque, so it passes for a colour of alpha 1 but not for the highlight's
// 0.45.
void expectColour(const QJsonObject& annotation, gfx::Rgba colour) {
  const std::vector<double> c = numbers(annotation.value("/C"));
  // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling check still
  // runs on.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0], colour.r, 0.01);
  EXPECT_NEAR(c[1], colour.g, 0.01);
  EXPECT_NEAR(c[2], colour.b, 0.01);
  const double alpha = annotation.contains("/CA") ? annotation.value("/CA").toDouble() : 1.0;
  EXPECT_NEAR(alpha, colour.a, 0.01);
}

// Every x, y pair of the array lies within the rectangle.
void expectPointsWithin(const std::vector<double>& xy, const gfx::Rect& rect) {
  // An empty array would otherwise pass, the loop having nothing to compare; an odd count would
  // make xy[i + 1] read past the end.
  ASSERT_FALSE(xy.empty());
  ASSERT_EQ(xy.size() % 2, 0u);
  for (std::size_t i = 0; i < xy.size(); i += 2) {
    EXPECT_GE(xy[i], rect.minX() - kRectTolerance);
    EXPECT_LE(xy[i], rect.maxX() + kRectTolerance);
    EXPECT_GE(xy[i + 1], rect.minY() - kRectTolerance);
    EXPECT_LE(xy[i + 1], rect.maxY() + kRectTolerance);
  }
}

// /W of the /BS dictionary wins, then the third number of /Border, so [0 0 2] gives 2. With
// neither, the width is PDF's default of 1.
double borderWidth(const SavedFile& file, const QJsonObject& annotation) {
  const QJsonObject bs = file.resolved(annotation.value("/BS")).toObject();
  if (bs.contains("/W")) return bs.value("/W").toDouble();
  const std::vector<double> border = numbers(annotation.value("/Border"));
  return border.size() >= 3 ? border[2] : 1;
}

// Drags along the first text line, from just before it to the middle of it.
gfx::Rect markLine(ToolTestView& view, Mouse& mouse, const pdf::Page& page) {
  const QPointF from = mouse.at(page, {kLineX - 2, lineBaseline(0) + 4});
  const QPointF to = mouse.at(page, {kLineX + 60, lineBaseline(0) + 4});
  // Asked of the view's own text selection, with the points the events will carry turned back to
  // page space, so the expected rectangle follows the font's metrics instead of fixed numbers. It
  // is taken before the drag changes anything.
  const gfx::Rect expected = view.selectionBetween(page, view.viewToPage(from, page), page, view.viewToPage(to, page))
                                 .boundsForPage(page);
  mouse.drag(from, to);
  return expected;
}

void checkMarkup(const SavedFile&, const QJsonObject& annotation, float alpha) {
  expectColour(annotation, editor::markupYellow.withAlpha(alpha));
  const std::vector<double> quads = numbers(annotation.value("/QuadPoints"));
  // A quad is four corners of two coordinates, so text marked on a second line would make this 16.
  EXPECT_EQ(quads.size(), 8u) << "one line";
  expectPointsWithin(quads, rectOf(annotation.value("/Rect")));
}

// The strokes are flattened into one list of points before the test against /Rect, so an
// annotation without strokes fails there as empty.
void checkInk(const SavedFile& file, const QJsonObject& annotation, gfx::Rgba colour, double width) {
  expectColour(annotation, colour);
  EXPECT_NEAR(borderWidth(file, annotation), width, 0.01);
  std::vector<double> points;
  for (const QJsonValue& stroke : file.resolved(annotation.value("/InkList")).toArray())
    for (double n : numbers(file.resolved(stroke))) points.push_back(n);
  expectPointsWithin(points, rectOf(annotation.value("/Rect")));
}

const std::vector<Gesture>& gestures() {
  static const std::vector<Gesture> table{
      {"highlight over a line", EditorTool::highlight, "/Highlight", markLine,
       [](const SavedFile& f, const QJsonObject& a) { checkMarkup(f, a, 0.45f); }},
      {"underline over a line", EditorTool::underline, "/Underline", markLine,
       [](const SavedFile& f, const QJsonObject& a) { checkMarkup(f, a, 1); }},
      {"strike over a line", EditorTool::strike, "/StrikeOut", markLine,
       [](const SavedFile& f, const QJsonObject& a) { checkMarkup(f, a, 1); }},
      {"an ink stroke of width 2",
       EditorTool::draw, "/Ink",
       [](ToolTestView&, Mouse& mouse, const pdf::Page& page) {
         mouse.drag(mouse.at(page, {200, 300}), mouse.at(page, {300, 340}));
         // The drag's own box is 200 to 300 by 300 to 340; the annotation reaches 4 points further
         // on each side.
         return gfx::Rect::fromEdges(196, 296, 304, 344);
       },
       [](const SavedFile& f, const QJsonObject& a) { checkInk(f, a, editor::inkRed, 2); }},
      {"a text box by a click: 160 x 28 with its origin 22 points below the click",
       EditorTool::text, "/FreeText",
       [](ToolTestView&, Mouse& mouse, const pdf::Page& page) {
         mouse.click(mouse.at(page, {200, 400}));
         // The click is at y 400, so the box runs from 378 to 406 and its top lies 6 points above
         // the click.
         return gfx::Rect{200, 378, 160, 28};
       },
       [](const SavedFile&, const QJsonObject& a) {
         EXPECT_EQ(a.value("/Contents").toString(), "u:Text");
         const QString da = a.value("/DA").toString();
         EXPECT_TRUE(da.contains(" 14 Tf")) << da.toStdString();
         EXPECT_TRUE(da.contains(" rg")) << da.toStdString();
         // Both a missing /C and an empty array count as no fill.
         EXPECT_FALSE(a.contains("/C") && !numbers(a.value("/C")).empty()) << "no fill";
       }},
      {"a text box dragged 39 x 100 gets the standard box at the mouse down",
       EditorTool::text, "/FreeText",
       [](ToolTestView&, Mouse& mouse, const pdf::Page& page) {
         // One point narrower than the 40 of the next row; the height of 100 does not make up for
         // it. The size of the drag is dropped and only its start counts, giving the same box as a
         // click there.
         mouse.drag(mouse.at(page, {200, 400}), mouse.at(page, {239, 300}));
         return gfx::Rect{200, 378, 160, 28};
       },
       nullptr},
      {"a text box dragged 40 x 18 keeps it",
       EditorTool::text, "/FreeText",
       [](ToolTestView&, Mouse& mouse, const pdf::Page& page) {
         // Dragged leftwards and down, so the corners have to be put in order: the origin is (200,
         // 382), where the mouse is released, not where it went down.
         mouse.drag(mouse.at(page, {240, 400}), mouse.at(page, {200, 382}));
         return gfx::Rect{200, 382, 40, 18};
       },
       nullptr},
      {"a note with its top-left corner at the click",
       EditorTool::note, "/Text",
       [](ToolTestView&, Mouse& mouse, const pdf::Page& page) {
         mouse.click(mouse.at(page, {300, 500}));
         // Page space has y upwards, so a top edge at 500 puts the origin at 500 - 22 = 478.
         return gfx::Rect{300, 478, 22, 22};
       },
       [](const SavedFile&, const QJsonObject& a) {
         EXPECT_EQ(a.value("/Name").toString(), "/Comment");
         expectColour(a, editor::markupYellow);
       },
       true},
      {"a signature with its lower-left corner at the click",
       EditorTool::signature, "/Ink",
       [](ToolTestView&, Mouse& mouse, const pdf::Page& page) {
         mouse.click(mouse.at(page, {150, 200}));
         return gfx::Rect{150, 200, 100, 40};
       },
       [](const SavedFile& f, const QJsonObject& a) { checkInk(f, a, gfx::Rgba::black(), 1.6); }},
  };
  return table;
}

class ToolResultsTest : public ToolFixture {};

TEST_F(ToolResultsTest, EachToolAddsItsAnnotationWhereTheEventsSay) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // The signature row expects its click to place a signature, so one has to be stored before the
  // table runs.
  storeSignature();
  // The baseline for the pixel comparison: what differs from its rendering must come from the
  // annotation.
  const SavedFile original(dir, "original.pdf", threePageBytes());
  int caseNumber = 0;
  for (const Gesture& gesture : gestures()) {
    for (int pageIndex : {0, 1}) {
      SCOPED_TRACE(std::string(gesture.what) + (pageIndex ? ", turned page" : ", upright page"));
      show(threePages());
      view.setTool(gesture.tool);
      const gfx::Rect expected = gesture.act(view, mouse, *page(pageIndex));
      ASSERT_EQ(annotationCount(pageIndex), 1u);
      // With one annotation already found on the target page, a sum of 1 proves that the other two
      // pages got none.
      EXPECT_EQ(annotationCount(0) + annotationCount(1) + annotationCount(2), 1u);

      // The number runs on across rows and pages, so no case overwrites the file of an earlier
      // one.
      const SavedFile saved(dir, "case-" + std::to_string(++caseNumber) + ".pdf", document->writeIncremental());
      EXPECT_TRUE(saved.checks());
      const std::vector<QJsonObject> annotations = saved.annotations(pageIndex);
      ASSERT_EQ(annotations.size(), 1u);
      const QJsonObject& annotation = annotations[0];
      EXPECT_EQ(annotation.value("/Subtype").toString(), gesture.subtype);
      const gfx::Rect rect = rectOf(annotation.value("/Rect"));
      EXPECT_NEAR(rect.minX(), expected.minX(), kRectTolerance);
      EXPECT_NEAR(rect.minY(), expected.minY(), kRectTolerance);
      EXPECT_NEAR(rect.maxX(), expected.maxX(), kRectTolerance);
      EXPECT_NEAR(rect.maxY(), expected.maxY(), kRectTolerance);
      if (gesture.check) gesture.check(saved, annotation);

      // Drawn by either reader, the annotation shows, and only inside its rectangle.
      const gfx::Affine toPixels = page(pageIndex)->userToPage();  // 72 dpi: one pixel per point
      // The top-left corner in page space, where y grows upwards. An upright annotation hangs from
      // its mapped position with width and height unturned, while the others have the whole
      // rectangle mapped, which swaps the sides on a quarter turn.
      const gfx::Point corner = toPixels.apply(gfx::Point{expected.minX(), expected.maxY()});
      const gfx::Rect pixels = gesture.upright ? gfx::Rect{corner.x, corner.y, expected.width, expected.height}
                                               : toPixels.apply(expected);
      for (auto renderer : {SavedFile::Renderer::mupdf, SavedFile::Renderer::poppler}) {
        SCOPED_TRACE(renderer == SavedFile::Renderer::mupdf ? "mutool draw" : "pdftoppm");
        const auto before = original.render(pageIndex, renderer);
        const auto after = saved.render(pageIndex, renderer);
        // A renderer that gave no picture is passed over, so the checks of the saved dictionary
        // still count without it.
        if (!before || !after) continue;
        const std::optional<QRect> changed = differingPixels(*before, *after);
        ASSERT_TRUE(changed.has_value()) << "nothing drawn";
        EXPECT_GE(changed->left(), std::floor(pixels.minX()) - kPixelTolerance);
        EXPECT_GE(changed->top(), std::floor(pixels.minY()) - kPixelTolerance);
        // QRect's right() is the last column inside: left 200 and width 10 give 209. Adding 1
        // turns it into an edge that can be compared with maxX; bottom() needs the same.
        EXPECT_LE(changed->right() + 1, std::ceil(pixels.maxX()) + kPixelTolerance);
        EXPECT_LE(changed->bottom() + 1, std::ceil(pixels.maxY()) + kPixelTolerance);
      }
    }
  }
}

}  // namespace
}  // namespace editortest
