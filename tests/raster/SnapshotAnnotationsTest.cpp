// How a page's annotations are sorted for background renders and for the annotated page drawing: every
// field value shows once, hidden and tiny annotations are never marks, and marks hold recorded drawings, not
// the live annotations.

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/NameDrawOp.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Context.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "raster/AnnotatedPageDrawing.h"
#include "raster/AnnotatedPageFixture.h"
#include "raster/AnnotationSorting.h"
#include "raster/SnapshotAnnotations.h"

namespace {

using rastertest::ExtraAnnotation;
using rastertest::kPlainWidget;
using rastertest::kReplayedWidget;
using rastertest::nameOp;

// Given as the extra entries of a FreeText. The cases pair the ending 50x50 with an overlay at the
// replayed widget's own place, and 52x50 with one moved 2 points right.
const std::string kOwnOverlayName = "/NM (ravavidir.visible.name@50x50)";

// Moves the rectangle sideways and leaves its size alone, so the distances in the cases below are
// horizontal; a negative dx moves it left.
gfx::Rect offBy(const gfx::Rect& r, double dx) { return {r.x + dx, r.y, r.width, r.height}; }

// An overlay of the page model that fills its bounds with a colour.
std::shared_ptr<pdf::OverlayAnnotation> pageOverlay(const std::string& name, const gfx::Rect& bounds,
                                                    const gfx::Rgba& colour) {
  // The drawing function captures the bounds and colour by value, because it runs when the overlay
  // is drawn, after this function's arguments are gone.
  return std::make_shared<pdf::OverlayAnnotation>(
      name, bounds, [bounds, colour](fz_device* device, const gfx::Affine& userToDevice) {
        fz_context* ctx = mupdf::context();
        // The path belongs to this function: filling it takes no ownership, so it is dropped after
        // the fill.
        fz_path* path = fz_new_path(ctx);
        fz_rectto(ctx, path, float(bounds.minX()), float(bounds.minY()), float(bounds.maxX()), float(bounds.maxY()));
        // Three components to match the device RGB colour space. The colour's own alpha is not
        // passed on; the fill below is opaque.
        const float rgb[3] = {colour.r, colour.g, colour.b};
        // The path is in page coordinates and userToDevice is applied as it is filled. The 0
        // selects the nonzero winding rule, which for a single rectangle fills the whole inside.
        fz_fill_path(ctx, device, path, 0, gfx::toFz(userToDevice), fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
        fz_drop_path(ctx, path);
      });
}

// Keeps the order of the marks, so comparing the result with an expected list checks the order as
// well as the contents.
std::vector<gfx::Rect> markBounds(const raster::RasterPageSnapshot& snapshot) {
  std::vector<gfx::Rect> bounds;
  for (const auto& mark : snapshot.annotationMarks) bounds.push_back(mark.bounds);
  return bounds;
}
std::vector<gfx::Rect> opBounds(const std::vector<forms::NameDrawOp>& ops) {
  std::vector<gfx::Rect> bounds;
  for (const auto& op : ops) bounds.push_back(op.bounds);
  return bounds;
}

// One page and what sorting it must give. The fixture page already holds the replayed and the
// plain widget, and the extras come after them, so kPlainWidget leads the expected marks unless an
// operation takes its place.
struct SortCase {
  const char* what;
  std::vector<ExtraAnnotation> extras;
  std::vector<gfx::Rect> ops;
  std::vector<gfx::Rect> marks;    // in page order
  std::vector<gfx::Rect> keptOps;  // in input order
  std::vector<std::pair<std::string, gfx::Rect>> overlays = {};  // of the page model, after the file's
};

// The pairs of 1.9 and 2.0 points pin the matching distance from both sides: 1.9 counts as the
// same place, exactly 2 does not. The sizes 0.5 and 0.75 do the same for tiny marks, where a
// single thin side is enough to drop one.
TEST(SnapshotAnnotationsTest, AnnotationsAreSortedSoThatEachValueShowsOnce) {
  const gfx::Rect square{200, 100, 50, 50};
  const SortCase cases[] = {
      {"replayed widget: never a mark, its operation 1.9 pt off dropped", {}, {offBy(kReplayedWidget, 1.9)},
       {kPlainWidget}, {}},
      {"operation 1.9 pt off a plain widget: the widget is left to it", {}, {offBy(kPlainWidget, 1.9)}, {},
       {offBy(kPlainWidget, 1.9)}},
      {"operation 2.0 pt off a plain widget: both drawn", {}, {offBy(kPlainWidget, 2.0)}, {kPlainWidget},
       {offBy(kPlainWidget, 2.0)}},
      {"empty operation list", {}, {}, {kPlainWidget}, {}},
      {"hidden annotation never a mark",
       {{"Square", {200, 200, 50, 50}, "/F 2"}, {"Square", square, ""}}, {}, {kPlainWidget, square}, {}},
      {"own overlay on a replayed widget skipped", {{"FreeText", kReplayedWidget, kOwnOverlayName}}, {},
       {kPlainWidget}, {}},
      {"own overlay of an earlier version on a replayed widget skipped",
       {{"FreeText", kReplayedWidget, "/NM (zembo.visible.name@50x50)"}}, {}, {kPlainWidget}, {}},
      {"own overlay 2 pt off a replayed widget drawn", {{"FreeText", offBy(kReplayedWidget, 2), kOwnOverlayName}},
       {}, {kPlainWidget, offBy(kReplayedWidget, 2)}, {}},
      {"someone else's note on a replayed widget drawn", {{"FreeText", kReplayedWidget, "/NM (note)"}}, {},
       {kPlainWidget, kReplayedWidget}, {}},
      {"own overlay on a plain widget under an operation drawn",
       {{"FreeText", kPlainWidget, "/NM (ravavidir.visible.other@50x150)"}}, {kPlainWidget}, {kPlainWidget},
       {kPlainWidget}},
      {"marks of 0.5 pt or less dropped",
       {{"Square", {200, 10, 0.5, 40}, ""}, {"Square", {210, 10, 0.75, 40}, ""}, {"Square", {220, 10, 40, 0.5}, ""}},
       {}, {kPlainWidget, {210, 10, 0.75, 40}}, {}},
      {"page model overlay on a replayed widget skipped, 2 pt off drawn", {}, {}, {kPlainWidget,
       offBy(kReplayedWidget, 2)}, {}, {{"ravavidir.visible.name@50x50", kReplayedWidget},
                                       {"ravavidir.visible.name@52x50", offBy(kReplayedWidget, 2)}}},
      {"page model overlay of 0.5 pt dropped", {}, {}, {kPlainWidget}, {},
       {{"ravavidir.visible.x", {10, 10, 0.5, 20}}}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each case, since the overlays added next change the page and would carry
    // over into the following case.
    auto opened = rastertest::openAnnotatedPage(c.extras);
    for (const auto& [name, bounds] : c.overlays)
      opened.page->annotations().addOverlay(pageOverlay(name, bounds, {0, 0, 1, 1}));
    std::vector<forms::NameDrawOp> ops;
    for (const gfx::Rect& bounds : c.ops) ops.push_back(nameOp(bounds));

    raster::RasterPageSnapshot snapshot;
    // The crop box is passed so that the check on each mark's display box below can tell that the
    // argument reaches the marks.
    raster::collectAnnotations(snapshot, *opened.page, ops, pdf::Box::crop);
    // Stops the case here if the count is off, because the next lines index the first replay. The
    // replayed widget must give its replay in every case, also when an operation or an overlay
    // sits on it.
    ASSERT_EQ(snapshot.replays.size(), 1u);
    EXPECT_EQ(snapshot.replays[0].bounds, kReplayedWidget);
    EXPECT_EQ(snapshot.replays[0].placement.runs.front().text, "Ada");
    // Rectangles are compared exactly and in order: a mark keeps the bounds of its annotation,
    // even when the operation or overlay that was matched against it is slightly off.
    EXPECT_EQ(markBounds(snapshot), c.marks);
    EXPECT_EQ(opBounds(snapshot.ops), c.keptOps);
    // Runs zero times in the case where the operation replaces the plain widget and no mark is
    // left.
    for (const auto& mark : snapshot.annotationMarks) {
      EXPECT_TRUE(mark.appearance);
      EXPECT_EQ(mark.displayBox, pdf::Box::crop);
    }
  }
}

TEST(SnapshotAnnotationsTest, APageWithoutAnnotationsKeepsEveryOperation) {
  const auto document = pdf::Document::createBlank();
  // Two operations at the same place with different names: operations are dropped because of
  // replays on the page, not because of one another, so both must survive.
  const std::vector ops{nameOp({10, 10, 100, 20}), nameOp({10, 10, 100, 20}, "Bob")};
  raster::RasterPageSnapshot snapshot;
  raster::collectAnnotations(snapshot, *document->page(0), ops, pdf::Box::media);
  EXPECT_TRUE(snapshot.replays.empty());
  EXPECT_TRUE(snapshot.annotationMarks.empty());
  EXPECT_EQ(snapshot.ops, ops);
}

TEST(SnapshotAnnotationsTest, WidgetsUnderOperationsAndAnnotationsNotToDraw) {
  auto opened = rastertest::openAnnotatedPage({{"FreeText", kReplayedWidget, kOwnOverlayName},
                                               {"FreeText", kPlainWidget, "/NM (ravavidir.visible.other@50x150)"}});
  pdf::Page& page = *opened.page;
  // Page order: the replayed widget, the plain widget, then the two extras as listed. The indexes
  // below depend on it.
  const auto all = page.annotations().all();
  ASSERT_EQ(all.size(), 4u);
  const auto& replayedWidget = all[0];
  const auto& plainWidget = all[1];
  const auto& overlayOnReplay = all[2];

  EXPECT_TRUE(raster::PageRasterizer::widgetAnnotations(page, {}).empty()) << "no operation, page full of widgets";
  // The plain widget's operation is listed first, yet the replayed widget is expected first: the
  // result follows the order of the page, not of the operations. The -1.9 shows that the distance
  // counts to the left as well.
  const std::vector onBoth{nameOp(kPlainWidget), nameOp(offBy(kReplayedWidget, -1.9))};
  EXPECT_EQ(raster::PageRasterizer::widgetAnnotations(page, onBoth), (raster::PageRasterizer::AnnotationList{
                                                                          replayedWidget, plainWidget}));
  // Exactly 2 points to the left is already too far, as it is to the right.
  const std::vector twoOff{nameOp(offBy(kPlainWidget, -2))};
  EXPECT_TRUE(raster::PageRasterizer::widgetAnnotations(page, twoOff).empty());

  const auto replayed = raster::PageRasterizer::replayedAnnotations(page);
  ASSERT_EQ(replayed.size(), 1u);
  EXPECT_EQ(replayed[0].annotation, replayedWidget);
  // The replayed widget is named once although an operation sits on it too; the overlay on the plain widget
  // is drawn.
  EXPECT_EQ(raster::PageRasterizer::visibleOverlayAnnotations(page, replayed, onBoth),
            (raster::PageRasterizer::AnnotationList{replayedWidget, plainWidget, overlayOnReplay}));

  // The second append of the plain widget changes nothing, and the list keeps the order of first
  // insertion.
  raster::PageRasterizer::AnnotationList list;
  raster::PageRasterizer::appendIfAbsent(plainWidget, list);
  raster::PageRasterizer::appendIfAbsent(plainWidget, list);
  raster::PageRasterizer::appendIfAbsent(replayedWidget, list);
  EXPECT_EQ(list, (raster::PageRasterizer::AnnotationList{plainWidget, replayedWidget}));
}

// --- pixels

constexpr int kSide = 300;  // the fixture page at one pixel a point

// Runs the drawing on a fresh white square of kSide pixels and finishes the context before handing
// the pixels back, so callers compare completed pictures.
gfx::Pixmap drawn(const std::function<void(gfx::Context&)>& draw) {
  gfx::Pixmap pixmap(kSide, kSide);
  // White fails the ink, red, blue and green tests alike, so untouched background never counts.
  pixmap.fill(gfx::Rgba::white());
  gfx::Context context = gfx::Context::forPixmap(pixmap);
  draw(context);
  context.finish();
  return pixmap;
}

// Pixels inside the page rectangle (y up) that satisfy the test.
int countInside(const gfx::Pixmap& pixmap, const gfx::Rect& area,
                const std::function<bool(std::uint8_t, std::uint8_t, std::uint8_t)>& test) {
  // Lower edges are included and upper ones are not: {200, 100, 50, 40} visits x 200 to 249 and y
  // 100 to 139, 2000 pixels. Nothing is clipped, so the area must lie within the 300 by 300 page.
  int count = 0;
  for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
    for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
      // Samples are stored top row first while page y grows upwards: y 0 reads row 299 and y 100
      // reads row 199. A pixel takes four bytes, of which the first three are tested.
      const std::uint8_t* p = pixmap.samples() + (kSide - 1 - y) * pixmap.stride() + x * 4;
      count += test(p[0], p[1], p[2]) ? 1 : 0;
    }
  }
  return count;
}
// All three channels must be dark, so pure red or blue is not ink, and text can be counted on top
// of a coloured field. Antialiased edges at 128 or lighter are left out.
bool isInk(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r < 128 && g < 128 && b < 128; }
// Full red passes, while an edge pixel half blended with white, about (255, 128, 128), fails, so
// faint edges do not widen a measured box.
bool isRed(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r > 200 && g < 60 && b < 60; }
bool isBlue(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r < 60 && g < 60 && b > 200; }

// The smallest rectangle (page space, whole pixels) holding every pixel the test picks; nothing when none does.
std::optional<gfx::Rect> inkBox(const gfx::Pixmap& pixmap,
                                const std::function<bool(std::uint8_t, std::uint8_t, std::uint8_t)>& test) {
  // The limits start inside out, so the first matching pixel sets all four; x1 still being -1 at
  // the end means there was no match.
  int x0 = kSide, y0 = kSide, x1 = -1, y1 = -1;
  for (int row = 0; row < kSide; ++row)
    for (int x = 0; x < kSide; ++x) {
      const std::uint8_t* p = pixmap.samples() + row * pixmap.stride() + x * 4;
      if (!test(p[0], p[1], p[2])) continue;
      const int y = kSide - 1 - row;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (x1 < 0) return std::nullopt;
  // The maxima are the last matching pixels themselves, hence the 1 added: columns 200 to 249 give
  // a width of 50.
  return gfx::Rect{double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

// Kept under the build folder for a look.
void savePicture(const gfx::Pixmap& pixmap, const std::string& name) {
  // The macro has to be a string literal, as it is joined with the folder name at compile time.
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/annotated-page");
  QDir().mkpath(folder);
  // A picture of the same name is overwritten, and a failed save does not fail the test.
  pixmap.image().save(folder + "/" + QString::fromStdString(name) + ".png");
}

bool samePixels(const gfx::Pixmap& a, const gfx::Pixmap& b) {
  // Compares whole rows, the fourth byte of each pixel included. Both pixmaps must share size and
  // stride, which holds for two results of drawn.
  return std::equal(a.samples(), a.samples() + a.stride() * kSide, b.samples());
}

TEST(SnapshotAnnotationsTest, MarksAreRecordedDrawingsThatOutliveEditsOfTheLiveAnnotation) {
  const gfx::Rect square{200, 100, 50, 40};
  auto opened = rastertest::openAnnotatedPage({{"Square", square, ""}});
  raster::RasterPageSnapshot snapshot;
  // With no operations the plain widget stays a mark, so the recording covers both a form field
  // and an ordinary annotation.
  raster::collectAnnotations(snapshot, *opened.page, {}, pdf::Box::media);
  ASSERT_EQ(markBounds(snapshot), (std::vector<gfx::Rect>{kPlainWidget, square}));
  // Plays back the recorded lists and touches neither page nor annotations, which is what lets it
  // run again after both are gone.
  const auto drawMarks = [&](gfx::Context& context) {
    for (const auto& mark : snapshot.annotationMarks) context.drawDisplayList(mark.appearance);
  };
  // The reference picture, taken before any edit; the later drawings must match it byte for byte.
  const gfx::Pixmap before = drawn(drawMarks);
  // Where MuPDF draws the square on the page, within a pixel.
  const auto box = inkBox(before, isRed);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->minX(), square.minX(), 1);
  EXPECT_NEAR(box->maxX(), square.maxX(), 1);
  EXPECT_NEAR(box->minY(), square.minY(), 1);
  EXPECT_NEAR(box->maxY(), square.maxY(), 1);
  EXPECT_GT(countInside(before, kPlainWidget, isInk), 20) << "the plain widget's own text \"old\"";

  // Index 1 is the plain widget and index 2 the square. This list is a copy holding its own
  // references, so the indexes stay valid while annotations are removed from the page.
  auto live = opened.page->annotations().all();
  // A mark that still read the live annotation would now be drawn elsewhere and in green, so the
  // comparison would notice.
  live[2]->setBounds({10, 10, 30, 30});
  live[2]->setColor(gfx::Rgba{0, 1, 0, 1});
  opened.page->annotations().remove(live[1]);
  opened.page->annotations().remove(live[2]);
  // Gives up the references held here, so this test no longer keeps the removed annotations alive.
  live.clear();
  EXPECT_TRUE(samePixels(before, drawn(drawMarks)));
  // The handles to the document and then the page are released as well; the marks must draw from
  // what they hold themselves.
  opened.document.reset();
  opened.page.reset();
  EXPECT_TRUE(samePixels(before, drawn(drawMarks))) << "the document itself is gone";
}

// The arguments of one drawing, followed by what must be visible in it. The expected flags have no
// defaults, so each case spells them out after all the arguments.
struct DrawCase {
  const char* what;
  std::vector<forms::NameDrawOp> ops;
  bool drawPage = true;
  bool hideSquare = false;
  std::vector<gfx::Rect> omitted = {};
  bool pageText;     // ink of the page's contents
  bool square;       // the red square annotation
  bool blueOnPlain;  // an operation's blue field on the plain widget
  // False in every case: a replayed widget shows its replay, even when an operation with a blue
  // field is given for it.
  bool blueOnReplay;
};

TEST(SnapshotAnnotationsTest, AnnotatedPageDrawingPaintsEachValueOnce) {
  const gfx::Rect square{200, 100, 50, 40};
  const gfx::Rgba blue{0, 0, 1, 1};
  const DrawCase cases[] = {
      {"page and everything over it", {}, true, false, {}, true, true, false, false},
      {"drawPage false leaves the page to the caller", {}, false, false, {}, false, true, false, false},
      {"operation on the replayed widget not painted", {nameOp(kReplayedWidget, "Ada", blue)}, true, false, {},
       true, true, false, false},
      {"the same operation on the plain widget painted", {nameOp(kPlainWidget, "Ada", blue)}, true, false, {},
       true, true, true, false},
      {"hidden on request", {}, true, true, {}, true, false, false, false},
      {"left out by a rectangle 1.9 pt off", {}, true, false, {offBy(square, 1.9)}, true, false, false, false},
      {"a rectangle 2 pt off leaves it", {}, true, false, {offBy(square, 2)}, true, true, false, false},
  };
  int number = 0;
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto opened = rastertest::openAnnotatedPage({{"Square", square, ""}});
    // The square is the one extra, so it follows the two widgets at index 2.
    const auto all = opened.page->annotations().all();
    std::vector<std::shared_ptr<pdf::Annotation>> hidden;
    // Hiding names the annotation object itself, whereas the omitted list matches by rectangle,
    // within the same distance of less than 2 points.
    if (c.hideSquare) hidden.push_back(all[2]);
    const gfx::Pixmap pixels = drawn([&](gfx::Context& context) {
      raster::PageRasterizer::drawAnnotatedPage(*opened.page, c.ops, pdf::Box::media, context, hidden, c.omitted,
                                                c.drawPage);
    });
    // Pictures are numbered from 1 in the order of the table, so case-3 is the operation on the
    // replayed widget.
    savePicture(pixels, "case-" + std::to_string(++number));
    EXPECT_EQ(countInside(pixels, rastertest::kPageTextArea, isInk) > 0, c.pageText);
    // The square covers 50 x 40 = 2000 pixels, so more than half of them must be red; stray edge
    // pixels cannot pass for a drawn square.
    EXPECT_EQ(countInside(pixels, square, isRed) > 1000, c.square);
    EXPECT_EQ(countInside(pixels, kPlainWidget, isBlue) > 1000, c.blueOnPlain);
    EXPECT_EQ(countInside(pixels, kReplayedWidget, isBlue) > 1000, c.blueOnReplay);
    // Checked in every case, including the one without the page's contents: the replayed value
    // does not depend on drawPage or on the operations given.
    EXPECT_GT(countInside(pixels, kReplayedWidget, isInk), 20) << "the replayed value";
  }
}

TEST(SnapshotAnnotationsTest, AnnotatedPageDrawingLeavesOwnOverlaysOnReplaysOut) {
  const gfx::Rgba green{0, 1, 0, 1};
  auto opened = rastertest::openAnnotatedPage({{"FreeText", kReplayedWidget, kOwnOverlayName, green},
                                               {"FreeText", kPlainWidget, "/NM (ravavidir.visible.other@50x150)", green}});
  // The same place is covered twice, by a green overlay stored as an annotation and by this blue
  // one of the page model; the two colours tell which of them was wrongly painted.
  opened.page->annotations().addOverlay(pageOverlay("ravavidir.visible.name@50x50", kReplayedWidget, {0, 0, 1, 1}));
  opened.page->annotations().addOverlay(pageOverlay("ravavidir.visible.a@200x200", {200, 200, 50, 50}, {0, 0, 1, 1}));
  const gfx::Pixmap pixels = drawn([&](gfx::Context& context) {
    raster::PageRasterizer::drawAnnotatedPage(*opened.page, {}, pdf::Box::media, context, {}, {}, true);
  });
  savePicture(pixels, "own-overlays");
  const auto isGreen = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r < 60 && g > 200 && b < 60; };
  // Exactly zero rather than a threshold, since not even an edge of the overlay may show over the
  // replayed value.
  EXPECT_EQ(countInside(pixels, kReplayedWidget, isGreen), 0);
  EXPECT_EQ(countInside(pixels, kReplayedWidget, isBlue), 0);
  // The name has the same form as the one left out above; what differs is that no replay lies
  // beneath, so this overlay is the one that shows the value.
  EXPECT_GT(countInside(pixels, kPlainWidget, isGreen), 1000) << "over a widget without a replay";
  EXPECT_GT(countInside(pixels, {200, 200, 50, 50}, isBlue), 1000) << "a page model overlay elsewhere";
}

}  // namespace
