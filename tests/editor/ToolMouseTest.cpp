// How the tools take mouse events: which the page view keeps, drags that leave their page, click counts,
// cursors, the signature tool without a signature, and copying.

#include "ToolFixture.h"
#include "platform/pdf/Page.h"

namespace editortest {
namespace {

using editor::EditorTool;

class ToolMouseTest : public ToolFixture {};

// Pointer tracking is on for the select tool alone, and the loop goes from select to the others,
// so switching tools has to turn it off again.
TEST_F(ToolMouseTest, EachToolShowsItsCursorAndOnlySelectFollowsThePointer) {
  show(threePages());
  struct Case {
    EditorTool tool;
    Qt::CursorShape cursor;
  };
  const std::vector<Case> cases{
      {EditorTool::select, Qt::ArrowCursor},      {EditorTool::highlight, Qt::IBeamCursor},
      {EditorTool::underline, Qt::IBeamCursor},   {EditorTool::strike, Qt::IBeamCursor},
      {EditorTool::draw, Qt::CrossCursor},        {EditorTool::text, Qt::CrossCursor},
      {EditorTool::note, Qt::PointingHandCursor}, {EditorTool::signature, Qt::PointingHandCursor},
      {EditorTool::eraser, Qt::CrossCursor},
  };
  for (const Case& c : cases) {
    view.setTool(c.tool);
    EXPECT_EQ(view.viewport()->cursor().shape(), c.cursor) << editor::title(c.tool).toStdString();
    EXPECT_EQ(view.viewport()->hasMouseTracking(), c.tool == EditorTool::select)
        << editor::title(c.tool).toStdString();
  }
}

TEST_F(ToolMouseTest, WhatThePageViewKeepsAndThatEveryReleaseReportsTheCurrentPage) {
  // Without a stored signature the signature tool would ask for one and not place anything.
  storeSignature();
  struct Case {
    EditorTool tool;
    bool pageViewTakesTheClick;
  };
  const std::vector<Case> cases{
      {EditorTool::select, true},     {EditorTool::highlight, true}, {EditorTool::underline, true},
      {EditorTool::strike, true},     {EditorTool::draw, false},     {EditorTool::text, false},
      {EditorTool::note, false},      {EditorTool::signature, false}, {EditorTool::eraser, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(editor::title(c.tool).toStdString());
    // A new document for each tool, so that what one tool left at this spot cannot change what the
    // next click meets.
    show(threePages());
    view.goToPage(2);
    view.setTool(c.tool);
    // Reset after the page change and the tool change, so the counts cover the click alone.
    view.ownPresses = view.ownReleases = 0;
    view.mouseUpPages.clear();
    mouse.click(at(2, {300, 300}));
    EXPECT_EQ(view.ownPresses, c.pageViewTakesTheClick ? 1 : 0);
    EXPECT_EQ(view.ownReleases, c.pageViewTakesTheClick ? 1 : 0);
    // One click gives exactly one report, whether the page view or the tool handled the press.
    EXPECT_EQ(view.mouseUpPages, std::vector<int>{view.currentPageIndex()});
  }
}

// A right click reaches the page view even under a tool that keeps left clicks to itself. It
// places no note and reports no page.
TEST_F(ToolMouseTest, OtherButtonsGoToThePageView) {
  show(threePages());
  view.setTool(EditorTool::note);
  mouse.press(at(0, {300, 300}), Qt::RightButton);
  mouse.release(at(0, {300, 300}), Qt::RightButton);
  EXPECT_EQ(view.ownPresses, 1);
  EXPECT_EQ(view.ownReleases, 1);
  EXPECT_EQ(annotationCount(0), 0u);
  EXPECT_TRUE(view.mouseUpPages.empty());
}

// The pages lie one under the other; a drag that starts on the first page and ends on the second stays in
// the first page's space and adds to the first page.
TEST_F(ToolMouseTest, ADragAcrossPagesStaysOnThePageOfItsMouseDown) {
  struct Case {
    EditorTool tool;
    const char* subtype;
  };
  for (const Case& c : {Case{EditorTool::draw, "Ink"}, Case{EditorTool::text, "FreeText"}}) {
    SCOPED_TRACE(c.subtype);
    show(threePages());
    view.setTool(c.tool);
    const QPointF from = at(0, {200, 120});
    // Page coordinates grow upwards, so y 120 is near the foot of the first page and y 600 is high
    // on the second; the drag runs down across the gap.
    const QPointF to = at(1, {300, 600});
    ASSERT_EQ(view.pageAt(to), page(1));
    const gfx::Point end = view.viewToPage(to, *page(0));  // below the first page's bottom edge
    ASSERT_LT(end.y, 0);
    mouse.drag(from, to, 8);

    ASSERT_EQ(annotationCount(0), 1u);
    EXPECT_EQ(annotationCount(1), 0u);
    const auto annotation = page(0)->annotations().all()[0];
    EXPECT_EQ(annotation->type(), c.subtype);
    const gfx::Rect bounds = annotation->bounds();
    // The drag's start gives the left and top edges, 200 and 120, and its end gives the right and
    // bottom ones. The bottom is negative because it lies below the first page.
    const gfx::Rect dragged = gfx::Rect::fromEdges(200, end.y, end.x, 120);
    // Ink bounds reach two line widths beyond the dragged points on each side, while a text box
    // fits the drag exactly.
    const double grown = c.tool == EditorTool::draw ? 2 * view.width : 0;
    EXPECT_NEAR(bounds.minX(), dragged.minX() - grown, 0.01);
    EXPECT_NEAR(bounds.minY(), dragged.minY() - grown, 0.01);
    EXPECT_NEAR(bounds.maxX(), dragged.maxX() + grown, 0.01);
    EXPECT_NEAR(bounds.maxY(), dragged.maxY() + grown, 0.01);
  }
}

TEST_F(ToolMouseTest, ClicksInQuickSuccessionOnOneSpotCountUp) {
  show(threePages());
  view.setTool(EditorTool::note);
  const QPointF spot = at(0, {300, 300});
  struct Step {
    const char* what;
    std::function<void()> act;
    int count;
  };
  // The steps build on each other, so their order matters: the third click counts 3 because it
  // follows the double click closely. After 5000 ms the count starts again at 1, and a double
  // click counts 2 even on a new spot.
  const std::vector<Step> steps{
      {"a first click", [&] { mouse.click(spot); }, 1},
      {"a double click", [&] { mouse.doubleClick(spot), mouse.release(spot); }, 2},
      {"a third click soon after", [&] { mouse.click(spot); }, 3},
      {"a click after a pause", [&] { mouse.wait(5000), mouse.click(spot); }, 1},
      {"a double click elsewhere", [&] { mouse.doubleClick(spot + QPointF(80, 0)), mouse.release(spot); }, 2},
      {"a click far from it", [&] { mouse.click(spot + QPointF(0, 60)); }, 1},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(view.tools.clickCount(), step.count) << step.what;
  }
  // Every press, a double click's second one too, placed a note.
  EXPECT_EQ(annotationCount(0), steps.size());
}

TEST_F(ToolMouseTest, TheMarkupToolsKeepThePageViewsDoubleClickWordSelection) {
  show(threePages());
  view.setTool(EditorTool::highlight);
  // A little right of the line's start and above its baseline, which puts the point inside the
  // first word.
  const QPointF word = at(0, {kLineX + 3, lineBaseline(0) + 4});
  mouse.press(word);
  mouse.release(word);
  EXPECT_EQ(annotationCount(0), 0u) << "a click selects nothing";
  mouse.doubleClick(word);
  // The page view itself handles the double click and selects the word; the highlight tool waits
  // for the release to turn that selection into an annotation and clear it.
  EXPECT_EQ(view.ownDoubleClicks, 1);
  EXPECT_EQ(view.currentSelection().string(), "Line");
  mouse.release(word);
  ASSERT_EQ(annotationCount(0), 1u) << "the word is highlighted on release";
  EXPECT_TRUE(view.currentSelection().isEmpty());
}

TEST_F(ToolMouseTest, WithoutAStoredSignatureTheSignatureToolOnlyAsksForOne) {
  show(threePages());
  view.setTool(EditorTool::signature);
  mouse.click(at(0, {150, 200}));
  // The click leads to a request and nothing else: no annotation, no undo step, no beep and no
  // edited page.
  EXPECT_EQ(view.signatureRequests, 1);
  EXPECT_EQ(annotationCount(0), 0u);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(view.editedPages.empty());

  storeSignature();
  // The tool was not chosen again, so the click itself has to look up the stored signature. The
  // request count stays at 1.
  mouse.click(at(0, {150, 200}));
  EXPECT_EQ(view.signatureRequests, 1);
  EXPECT_EQ(annotationCount(0), 1u);
}

TEST_F(ToolMouseTest, CopyingNeedsADocumentThatAllowsIt) {
  // Asking is not silent: mayCopy beeps whenever it refuses, so the beep counts below are running
  // totals.
  EXPECT_FALSE(view.tools.mayCopy()) << "no document";
  EXPECT_EQ(beeps, 1);

  show(threePages());
  EXPECT_TRUE(view.tools.mayCopy());
  EXPECT_EQ(beeps, 1);

  // Commenting stays allowed, so the copying permission alone decides the refusal.
  auto restricted = threePagesRestricted(/*commenting=*/true, /*copying=*/false);
  if (!restricted) GTEST_SKIP() << "qpdf missing";
  ASSERT_FALSE(restricted->permissions().allowsCopying);
  show(restricted);
  EXPECT_FALSE(view.tools.mayCopy());
  EXPECT_EQ(beeps, 2);
}

}  // namespace
}  // namespace editortest
