// Moving and resizing text boxes with the mouse: the chrome's frame and handles on upright and turned pages,
// the move threshold, the smallest box, one undo step per drag, clicks through the margin and inside an
// edited box, a grab lost mid-drag, the chrome kept on top, and the cursors.

#include <QGuiApplication>
#include <QTextEdit>

#include <cmath>
#include <functional>
#include <string>

#include "FreeTextDragFixture.h"
#include "editor/AlignmentGuideOverlay.h"

namespace editor::testing {
namespace {

using Edge = EditorPDFView::FreeTextEdge;

// A side leaves the other axis at its middle, a corner fixes both. Page y runs upwards, so maxY is
// the top: for kBox, maxX gives (250, 270) and minXmaxY gives (150, 290).
gfx::Point anchorOf(Edge edge, const gfx::Rect& b) {
  const double x = edge == Edge::minX || edge == Edge::minXminY || edge == Edge::minXmaxY   ? b.minX()
                   : edge == Edge::maxX || edge == Edge::maxXminY || edge == Edge::maxXmaxY ? b.maxX()
                                                                                            : b.midX();
  const double y = edge == Edge::minY || edge == Edge::minXminY || edge == Edge::maxXminY   ? b.minY()
                   : edge == Edge::maxY || edge == Edge::minXmaxY || edge == Edge::maxXmaxY ? b.maxY()
                                                                                            : b.midY();
  return {x, y};
}

// Compares origin and size with a small tolerance, because dragged bounds come from viewport
// points converted back to page space. Bounds that were never touched, or were restored by undo,
// are compared exactly instead.
void expectRectNear(const gfx::Rect& actual, const gfx::Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.minX(), expected.minX(), 0.01) << what;
  EXPECT_NEAR(actual.minY(), expected.minY(), 0.01) << what;
  EXPECT_NEAR(actual.width, expected.width, 0.01) << what;
  EXPECT_NEAR(actual.height, expected.height, 0.01) << what;
}

TEST_F(FreeTextDragTest, TheChromeFramesTheBoxWithHandlesOnCornersAndSides) {
  struct Case {
    int page;
    QSize size;
  };
  // The chrome reaches 8 points past the box on each side: 100 + 16 by 40 + 16. A quarter turn
  // swaps the two.
  for (const Case& c : {Case{kUprightPage, {116, 56}}, Case{kTurnedPage, {56, 116}}}) {
    SCOPED_TRACE(c.page == kTurnedPage ? "turned page" : "upright page");
    selectBox(c.page);
    ASSERT_TRUE(chrome());
    EXPECT_TRUE(chrome()->isVisible());
    EXPECT_EQ(chrome()->size(), c.size);
    // The index serves both as a position in handles() and as an Edge value, so the order of the
    // enum and that of the array must agree.
    for (int i = 0; i < FreeTextSelectionChrome::kEdgeCount; ++i) {
      const QRectF handle = chrome()->handles()[std::size_t(i)];
      EXPECT_EQ(handle.size(), QSizeF(8, 8)) << i;
      const QPointF centre = chrome()->mapToParent(handle.center());
      const QPointF anchor = at(c.page, anchorOf(Edge(i), kBox));
      // Widgets sit on whole pixels while anchors may not, so a centre can be off by half a pixel.
      EXPECT_NEAR(centre.x(), anchor.x(), 0.51) << i;
      EXPECT_NEAR(centre.y(), anchor.y(), 0.51) << i;
    }
    // The margin is not the chrome's: it belongs to the page view below.
    const QPointF margin = at(c.page, kBox.minX() - 4, kBox.minY() + 6);
    // The point is 4 left of the box and 6 above its bottom, within the chrome's rectangle but
    // clear of the handles: the corner's ends 4 above the bottom and the left side's begins 16
    // above it.
    EXPECT_EQ(view->viewport()->childAt(margin.toPoint()), nullptr);
    EXPECT_EQ(view->viewport()->childAt(at(c.page, kBox.minX() + 20, kBox.minY() + 6).toPoint()), chrome());
  }
}

TEST_F(FreeTextDragTest, ThreePointsOfTravelSelectOnlyAndFourStartTheMove) {
  selectBox(kUprightPage);
  const std::shared_ptr<pdf::Annotation> box = boxOn(kUprightPage);
  const QPointF from = at(kUprightPage, kBox.midX(), kBox.midY());

  // One point short of the threshold: the press and release count as a click, so the box stays
  // selected and no undo step or edit appears.
  mouse->press(from);
  mouse->move(from + QPointF(3, 0));
  EXPECT_FALSE(view->moveStartBounds);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  mouse->release(from + QPointF(3, 0));
  EXPECT_EQ(box->bounds(), kBox);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(view->selectedFreeText.lock(), box);

  mouse->press(from);
  mouse->move(from + QPointF(4, 0));
  EXPECT_TRUE(view->moveStartBounds);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  // Travel counts from where the threshold was passed, so 24 across leaves 20. Viewport y runs
  // down and page y up, which turns -10 here into +10 on the page.
  mouse->move(from + QPointF(24, -10));
  mouse->release(from + QPointF(24, -10));
  expectRectNear(box->bounds(), kBox.offsetBy(20, 10), "moved by the travel after the first 4 points");
  EXPECT_EQ(undo.undoActionName(), "Move Text");
  EXPECT_EQ(edits, 1);
}

TEST_F(FreeTextDragTest, HandlesResizeButNeverBelowEightPoints) {
  struct Case {
    const char* what;
    Edge edge;
    // Given in page points and converted by at(), so the same cases serve the turned page, where
    // the pointer travels in another direction on screen.
    gfx::Point pageTravel;
    gfx::Rect expected;
  };
  // The side opposite the dragged one stays put, and the dragged one stops 8 short of it. The left
  // side would go to 150 + 120 = 270, past the right side at 250, and stops at 242; the bottom
  // would go to 320, past the top at 290, and stops at 282.
  const Case cases[] = {
      {"left side 120 right", Edge::minX, {120, 0}, {242, 250, 8, 40}},
      {"top past the bottom", Edge::maxY, {0, -100}, {150, 250, 100, 8}},
      {"bottom past the top", Edge::minY, {0, 70}, {150, 282, 100, 8}},
      {"right side out", Edge::maxX, {30, 0}, {150, 250, 130, 40}},
      {"top-right corner", Edge::maxXmaxY, {-20, 15}, {150, 250, 80, 55}},
  };
  for (const int pageIndex : {kUprightPage, kTurnedPage}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (pageIndex == kTurnedPage ? ", turned page" : "");
      const std::shared_ptr<pdf::Annotation> box = boxOn(pageIndex);
      // The box goes back before selectBox, which clicks at its current middle and so brings up
      // the chrome around the restored bounds.
      box->setBounds(kBox);
      selectBox(pageIndex);
      ASSERT_TRUE(chrome()) << what;
      const gfx::Point anchor = anchorOf(c.edge, kBox);
      const QPointF from = at(pageIndex, anchor);
      // handleAt takes the chrome's own coordinates. The chrome is a child of the viewport, so
      // mapFromParent converts a viewport point.
      EXPECT_EQ(chrome()->handleAt(chrome()->mapFromParent(from)), std::optional(c.edge)) << what;
      mouse->drag(from, at(pageIndex, anchor.x + c.pageTravel.x, anchor.y + c.pageTravel.y), 6);
      expectRectNear(box->bounds(), c.expected, what);
      EXPECT_EQ(undo.undoActionName(), "Resize Text") << what;
    }
  }
}

TEST_F(FreeTextDragTest, ADragOfManyStepsIsOneUndoStepThatUndoAndRedoSwap) {
  struct Case {
    const char* name;
    bool resize;
    gfx::Rect final;
  };
  for (const Case& c : {Case{"Move Text", false, kBox.offsetBy(30, -20)},
                        Case{"Resize Text", true, gfx::Rect{150, 250, 130, 40}}}) {
    const std::shared_ptr<pdf::Annotation> box = boxOn(kUprightPage);
    box->setBounds(kBox);
    // Emptying the stack lets the canUndo check after a single undo prove that the whole drag made
    // one step.
    undo.removeAllActions();
    edits = visualChanges = 0;
    selectBox(kUprightPage);
    if (c.resize) {
      // A resize loses nothing to the threshold: 30 points of pointer travel widen the box by the
      // full 30, from 100 to 130.
      mouse->drag(at(kUprightPage, kBox.maxX(), kBox.midY()), at(kUprightPage, kBox.maxX() + 30, kBox.midY()), 12);
    } else {
      const QPointF from = at(kUprightPage, kBox.midX(), kBox.midY());
      mouse->press(from);
      mouse->move(from + QPointF(-4, 0));  // starts the move where the pointer is now
      for (int i = 1; i <= 12; ++i) mouse->move(from + QPointF(-4, 0) + QPointF(30, 20) * (i / 12.0));
      // The release repeats the last position, -4 + 30 = 26 across and 20 down, which makes (30,
      // -20) on the page.
      mouse->release(from + QPointF(26, 20));
    }
    expectRectNear(box->bounds(), c.final, c.name);
    EXPECT_EQ(edits, 1) << c.name << ": the edit is reported once, at the end";
    // Twelve moves are sent; the loose bound leaves room for steps that change nothing or are
    // drawn together.
    EXPECT_GT(visualChanges, 5) << c.name << ": the page follows every step";
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), c.name);
    undo.undo();
    EXPECT_EQ(box->bounds(), kBox) << c.name;
    EXPECT_FALSE(undo.canUndo()) << c.name << ": the steps made one";
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), c.name);
    undo.redo();
    expectRectNear(box->bounds(), c.final, c.name);
    // A second undo shows that the redo put a working step back on the stack.
    undo.undo();
    EXPECT_EQ(box->bounds(), kBox) << c.name;
  }
}

// The drag starts at (146, 265): in the 8-point margin, just under the left handle, which spans y
// 266 to 274, and over the glyphs, whose baseline is at 262. A start 1 point higher would meet the
// handle and resize the box.
TEST_F(FreeTextDragTest, AClickInTheMarginSelectsTheTextBelow) {
  selectBox(kLinedPage);
  ASSERT_TRUE(chrome());
  const std::shared_ptr<pdf::Annotation> box = boxOn(kLinedPage);
  // The line's glyphs run under the margin from x 30; the handle on the left side sits at the box's mid height.
  mouse->drag(at(kLinedPage, kBox.minX() - 4, 265), at(kLinedPage, 35, 265), 5);
  EXPECT_FALSE(view->currentSelection().isEmpty());
  EXPECT_EQ(box->bounds(), kBox);
  EXPECT_FALSE(undo.canUndo());
  // selectedFreeText is a weak reference, and `box` keeps the annotation alive here, so expired
  // means that the view let go of it, not that the annotation is gone.
  EXPECT_TRUE(view->selectedFreeText.expired()) << "a click off the box ends its selection";
}

TEST_F(FreeTextDragTest, WhileEditingTheInsidePlacesTheCaretAndTheBorderMoves) {
  const std::shared_ptr<pdf::Annotation> box = boxOn(kUprightPage);
  box->setContents("Łódź Brno Ostrava");
  view->goToPage(kUprightPage);
  mouse->doubleClick(at(kUprightPage, kBox.minX() + 50, kBox.midY()));
  auto* editor = qobject_cast<QTextEdit*>(view->inlineEditor());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(chrome());
  EXPECT_FALSE(editor->textCursor().selectedText().isEmpty()) << "a double click selects a word";

  // With the caret at the end of the text, a click near the left edge must lower its position.
  // textCursor() returns a copy, so the moved cursor has to be set again.
  QTextCursor end = editor->textCursor();
  end.movePosition(QTextCursor::End);
  editor->setTextCursor(end);
  const int length = end.position();
  mouse->click(at(kUprightPage, kBox.minX() + 9, kBox.midY()));
  EXPECT_EQ(view->inlineEditor(), editor);
  EXPECT_LT(editor->textCursor().position(), length) << "9 points inside places the caret";
  EXPECT_EQ(box->bounds(), kBox);

  mouse->move(at(kUprightPage, kBox.minX() - 30, kBox.midY()), Qt::NoModifier);  // out and back: no longer inside
  // Five steps over 30 points are 6 each. The first one already passes 4 and starts the move where
  // the pointer then is, so the remaining 24 move the box.
  mouse->drag(at(kUprightPage, kBox.minX() + 7, kBox.midY() + 10), at(kUprightPage, kBox.minX() + 37, kBox.midY() + 10));
  expectRectNear(box->bounds(), kBox.offsetBy(30 - 6, 0), "7 points inside moves (from the first step past 4)");
  EXPECT_EQ(view->inlineEditor(), editor) << "the edit stays open";
  EXPECT_EQ(undo.undoActionName(), "Move Text");
  // Both rectangles are rounded to whole pixels, which can put their left edges 1 apart.
  const QRect shown = view->pageToView(box->bounds(), *page(kUprightPage)).toAlignedRect();
  EXPECT_LE(std::abs(editor->geometry().left() - shown.left()), 1) << "the editor follows the box";
}

TEST_F(FreeTextDragTest, OnATurnedPageTheChromeLiesOverTheTurnedEditor) {
  const std::shared_ptr<pdf::Annotation> box = boxOn(kTurnedPage);
  view->goToPage(kTurnedPage);
  mouse->doubleClick(at(kTurnedPage, kBox.midX(), kBox.midY()));
  ASSERT_TRUE(view->inlineEditor());
  // A raise runs from the event queue and can lead to another being queued, so a single pass may
  // not settle the order.
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();  // the queued raises
  ASSERT_TRUE(chrome());
  EXPECT_FALSE(view->freeTextChromeNeedsRaise());
  // childAt returns the topmost child at the point, so this shows the chrome above the editor.
  EXPECT_EQ(view->viewport()->childAt(at(kTurnedPage, kBox.midX(), kBox.midY()).toPoint()), chrome());

  mouse->click(at(kTurnedPage, kBox.midX() + 20, kBox.midY()));
  EXPECT_TRUE(view->inlineEditor()) << "a click inside places the caret and keeps the edit";
  mouse->move(at(kTurnedPage, kBox.minX() - 30, kBox.minY() + 10));  // out first: 3 points in is the border
  // At 10 above the bottom the press falls between the corner handle, which ends at 4, and the
  // left side's, which begins at 16. Five steps over 40 are 8 each, and the first is spent on
  // starting the move.
  mouse->drag(at(kTurnedPage, kBox.minX() + 3, kBox.minY() + 10), at(kTurnedPage, kBox.minX() + 43, kBox.minY() + 10));
  expectRectNear(box->bounds(), kBox.offsetBy(40 - 8, 0), "the border moves it (from the first step past 4)");
  EXPECT_TRUE(view->inlineEditor());
}

TEST_F(FreeTextDragTest, ALostGrabFinishesTheMoveAsAReleaseWould) {
  QWidget other(&window);
  // The view is 600 wide in a window of 620, so this widget lies beside it and covers none of it.
  other.setGeometry(605, 0, 10, 10);
  other.show();
  struct Case {
    const char* what;
    std::function<void()> lose;
    bool atOnce;  // else when the release goes to the other widget
  };
  const Case cases[] = {
      {"another widget takes the grab", [&] { other.grabMouse(); }, false},
      {"the view is hidden", [&] { view->hide(); }, true},
      {"the window is deactivated",
       [&] {
         // Sent straight to the window, so the handler has run when sendEvent returns and the
         // result can be checked at once, without the window system changing the active window.
         QEvent deactivate(QEvent::WindowDeactivate);
         QApplication::sendEvent(&window, &deactivate);
       },
       true},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<pdf::Annotation> box = boxOn(kUprightPage);
    box->setBounds(kBox);
    undo.removeAllActions();
    edits = 0;
    selectBox(kUprightPage);
    const QPointF from = at(kUprightPage, kBox.midX(), kBox.midY());
    mouse->press(from);
    // This step passes the threshold and starts the move at 5, so going on to 25 moves the box by
    // 20.
    mouse->move(from + QPointF(5, 0));
    mouse->move(from + QPointF(25, 0));
    ASSERT_TRUE(view->freeTextDragActive()) << c.what;
    c.lose();
    // A grab taken elsewhere does not end the drag by itself; the release that reaches the other
    // widget does. In the other two cases the drag must be over before any release.
    if (!c.atOnce) mouse->release(from + QPointF(25, 0));
    EXPECT_FALSE(view->freeTextDragActive()) << c.what;
    expectRectNear(box->bounds(), kBox.offsetBy(20, 0), c.what);
    EXPECT_EQ(undo.undoActionName(), "Move Text") << c.what;
    EXPECT_EQ(edits, 1) << c.what;
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
    EXPECT_FALSE(view->moveCursorPushed) << c.what;
    EXPECT_EQ(view->alignmentGuideOverlay, nullptr) << c.what;
    // Both restoring calls run in every case, whichever loss it caused, so that the next one
    // starts with a shown view and no foreign grab.
    other.releaseMouse();
    view->show();
    // The drag has already been committed by now, so this late release must not add a second undo
    // step or report another edit.
    if (c.atOnce) mouse->release(from + QPointF(25, 0));  // the button still held goes up
    EXPECT_EQ(undo.undoActionName(), "Move Text") << c.what << ": nothing more";
    EXPECT_EQ(edits, 1) << c.what;
    QCoreApplication::processEvents();
  }
}

// Brings itself back on top of the chrome each time the chrome is raised.
class Intruder : public QWidget {
 public:
  // The filter sits on the chrome, so the intruder sees the chrome's events. Its parent must be
  // the chrome's parent too, because raise() reorders siblings.
  Intruder(QWidget* parent, QWidget* chrome) : QWidget(parent) { chrome->installEventFilter(this); }
  int raises = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // raising_ is set while raise() runs, so a change of the chrome's order during that call is
    // neither counted nor answered and cannot recurse. Returning false below lets the chrome
    // handle its events as usual.
    if (event->type() == QEvent::ZOrderChange && !raising_) {
      ++raises;
      raising_ = true;
      raise();
      raising_ = false;
    }
    return false;
  }

 private:
  bool raising_ = false;
};

TEST_F(FreeTextDragTest, TheChromeIsRaisedThreeTimesAtMostUntilTheNextTeardown) {
  selectBox(kUprightPage);
  ASSERT_TRUE(chrome());
  EXPECT_FALSE(view->freeTextChromeNeedsRaise());

  // A new child goes on top of its siblings, which puts it above the chrome until the next raise.
  // The viewport owns it.
  auto* quiet = new QWidget(view->viewport());  // added once: one raise settles it
  quiet->show();
  EXPECT_TRUE(view->freeTextChromeNeedsRaise());
  view->scheduleFreeTextChromeRaise();
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->freeTextChromeNeedsRaise());
  // A raise that holds sets the count back to 0, so the intruder below meets the full allowance.
  EXPECT_EQ(view->freeTextRaiseAttempts, 0);

  auto* intruder = new Intruder(view->viewport(), chrome());
  intruder->show();
  view->scheduleFreeTextChromeRaise();
  // Ten passes are far more than three raises need, so stopping at 3 shows the limit and not a
  // lack of time.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(intruder->raises, 3);
  EXPECT_EQ(view->freeTextRaiseAttempts, 3);
  view->scheduleFreeTextChromeRaise();  // as every layout pass does
  QCoreApplication::processEvents();
  EXPECT_EQ(intruder->raises, 3) << "left until a teardown";
}

TEST_F(FreeTextDragTest, TheCursorFollowsTheChromesZonesAndHandles) {
  const std::shared_ptr<pdf::Annotation> box = boxOn(kUprightPage);
  selectBox(kUprightPage);
  ASSERT_TRUE(chrome());
  // Takes page coordinates through the viewport into the chrome's own. During an edit the answer
  // also depends on the previous call, so the order of the calls matters.
  const auto cursorAt = [&](double x, double y) {
    return chrome()->cursorForPoint(chrome()->mapFromParent(at(kUprightPage, x, y)));
  };
  struct Case {
    const char* what;
    double x, y;
    Qt::CursorShape shape;
  };
  const Case selected[] = {
      {"left handle", kBox.minX(), kBox.midY(), Qt::SizeHorCursor},
      {"right handle, 1 past its edge", kBox.maxX() + 4.5, kBox.midY(), Qt::SizeHorCursor},
      {"top handle", kBox.midX(), kBox.maxY(), Qt::SizeVerCursor},
      {"bottom handle", kBox.midX(), kBox.minY(), Qt::SizeVerCursor},
      {"corner", kBox.minX(), kBox.maxY(), Qt::CrossCursor},
      {"inside", kBox.midX() + 20, kBox.midY(), Qt::OpenHandCursor},
      {"margin", kBox.minX() - 6, kBox.minY() + 8, Qt::ArrowCursor},
  };
  for (const Case& c : selected) EXPECT_EQ(cursorAt(c.x, c.y), c.shape) << c.what;

  mouse->doubleClick(at(kUprightPage, kBox.midX(), kBox.midY()));
  ASSERT_TRUE(view->inlineEditor());
  // The rows run in order and form one path of the pointer. Coming from outside, 7 points in is
  // still border and 9 is text; once in the text, 3 points in remains text and 1 is border again.
  // After that, 7 counts as border as it did at first. Reordering the rows changes the expected
  // shapes.
  const Case editing[] = {
      {"7 inside, from outside", kBox.minX() + 7, kBox.midY() + 10, Qt::OpenHandCursor},
      {"9 inside", kBox.minX() + 9, kBox.midY() + 10, Qt::IBeamCursor},
      {"3 inside, once inside", kBox.minX() + 3, kBox.midY() + 10, Qt::IBeamCursor},
      {"1 inside", kBox.minX() + 1, kBox.midY() + 10, Qt::OpenHandCursor},
      {"7 inside, from the border", kBox.minX() + 7, kBox.midY() + 10, Qt::OpenHandCursor},
      {"corner handle", kBox.maxX(), kBox.minY(), Qt::CrossCursor},
  };
  for (const Case& c : editing) EXPECT_EQ(cursorAt(c.x, c.y), c.shape) << c.what;

  // On a turned page the left side's handle lies at the top or bottom: it drags up and down.
  EXPECT_EQ(FreeTextSelectionChrome::resizeCursorForEdge(Edge::minX, true), Qt::SizeVerCursor);
  EXPECT_EQ(FreeTextSelectionChrome::resizeCursorForEdge(Edge::maxY, true), Qt::SizeHorCursor);
}

TEST_F(FreeTextDragTest, TheClosedHandShowsDuringAMoveAndGoesAfterIt) {
  selectBox(kUprightPage);
  const QPointF from = at(kUprightPage, kBox.midX(), kBox.midY());
  mouse->press(from);
  // The first step past the threshold only starts the move, so the box does not travel and the
  // point 30 right of its middle is still inside it after the release.
  mouse->move(from + QPointF(10, 0));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
  EXPECT_EQ(view->cursorForViewportPoint(from), Qt::ClosedHandCursor);
  mouse->release(from + QPointF(10, 0));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(view->cursorForViewportPoint(at(kUprightPage, kBox.midX() + 30, kBox.midY())), Qt::OpenHandCursor);
  EXPECT_EQ(view->cursorForViewportPoint(at(kUprightPage, 20, 20)), Qt::ArrowCursor);
}

TEST_F(FreeTextDragTest, AMoveSnapsToOtherBoxesAndTextLinesUnlessCtrlIsHeld) {
  const std::shared_ptr<pdf::Annotation> box = boxOn(kLinedPage);
  struct Case {
    const char* what;
    Qt::KeyboardModifiers modifiers;
    bool snaps;
  };
  // The same gesture runs twice. Unsnapped, the left edge lands on 150 - 107 = 43 and the bottom
  // on 250 - 9 = 241; with snapping the edge goes on to the other box's 40.
  for (const Case& c : {Case{"snapping", Qt::NoModifier, true}, Case{"Ctrl held", Qt::ControlModifier, false}}) {
    box->setBounds(kBox);
    selectBox(kLinedPage);
    // Left by 107 and down by 9: the left edge 3 points right of the other box's, and the first baseline (its
    // text sits high in the box) 2 points above the line's.
    const QPointF from = at(kLinedPage, kBox.midX(), kBox.midY());
    mouse->press(from, c.modifiers);
    mouse->move(from + QPointF(-4, 0), c.modifiers);
    mouse->move(from + QPointF(-4 - 107, 9), c.modifiers);
    const AlignmentGuideOverlay* overlay = view->alignmentGuideOverlay;
    if (c.snaps) {
      ASSERT_TRUE(overlay) << c.what;
      ASSERT_EQ(overlay->guides().size(), 2u) << c.what;
      EXPECT_TRUE(overlay->guides()[0].column) << "the other box is 70 points below: medium";
      // Guides are kept in page coordinates, so the column's x equals the other box's left edge
      // without conversion.
      EXPECT_DOUBLE_EQ(overlay->guides()[0].start.x, kOther.minX());
      EXPECT_FALSE(overlay->guides()[1].column);
      // The overlay lies over the page during the drag and must let mouse events through to what
      // is below.
      EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    } else {
      EXPECT_EQ(overlay, nullptr) << c.what;
    }
    mouse->release(from + QPointF(-4 - 107, 9), c.modifiers);
    EXPECT_EQ(view->alignmentGuideOverlay, nullptr) << c.what << ": the guides go with the release";
    EXPECT_NEAR(box->bounds().minX(), c.snaps ? kOther.minX() : kBox.minX() - 107, 0.01) << c.what;
    if (c.snaps) {
      EXPECT_NE(box->bounds().minY(), kBox.minY() - 9) << "the baseline went to the line's";
    }
  }
}

TEST_F(FreeTextDragTest, GuidesAreOneAndAHalfOrTwoAndAHalfDevicePixelsWideWithAHalo) {
  struct Case {
    bool column;
    double ratio;
    double halo;
    double line;
  };
  // Widths are in device pixels divided by the ratio: a baseline's 3.5 and 1.5 become 1.75 and
  // 0.75 at 2. A ratio below 1 counts as 1, so 0.5 gives the same widths as 1. The halo adds one
  // device pixel on either side of the line.
  const Case cases[] = {{false, 1, 3.5, 1.5}, {true, 1, 4.5, 2.5}, {false, 2, 1.75, 0.75},
                        {true, 2, 2.25, 1.25}, {true, 0.5, 4.5, 2.5}};
  for (const Case& c : cases) {
    const AlignmentGuideOverlay::Stroke stroke = AlignmentGuideOverlay::strokeWidths(c.column, c.ratio);
    EXPECT_DOUBLE_EQ(stroke.halo, c.halo) << c.column << " at " << c.ratio;
    EXPECT_DOUBLE_EQ(stroke.line, c.line) << c.column << " at " << c.ratio;
  }
  EditorPDFView unshown(*cache);
  EXPECT_EQ(AlignmentGuideOverlay(unshown).guidePixelRatio(), 2) << "no window: drawn for 2";
  EXPECT_EQ(AlignmentGuideOverlay(*view).guidePixelRatio(), window.windowHandle()->devicePixelRatio());
}

// Text boxes without an appearance of their own are drawn from one MuPDF makes aside from the file, and an edit
// of the document throws those away: moving one box must neither hide the other nor write it into the update.
TEST_F(FreeTextDragTest, MovingOneBoxKeepsAnotherWithoutAppearanceShownAndOutOfTheUpdate) {
  view->goToPage(kLinedPage);
  QTest::qWait(300);
  // Page y runs upwards, so the viewport's top left corner comes from minX and maxY.
  const QRectF other(at(kLinedPage, kOther.minX(), kOther.maxY()), at(kLinedPage, kOther.maxX(), kOther.minY()));
  auto bluePixels = [&] {
    // Viewport points index the grabbed pixels directly, which matches at a device pixel ratio of
    // 1.
    const QImage image = view->viewport()->grab().toImage();
    int count = 0;
    for (int y = int(other.top()); y < int(other.bottom()); ++y)
      for (int x = int(other.left()); x < int(other.right()); ++x)
        if (const QColor c = image.pixelColor(x, y); c.blue() > 150 && c.red() < 100) ++count;
    return count;
  };
  const int shownBefore = bluePixels();
  // Without this, a box that was never drawn would pass the later comparison as 0 equal to 0.
  ASSERT_GT(shownBefore, 0);

  selectBox(kLinedPage);
  // Ctrl keeps the move from snapping, and it goes up the page, away from the other box, so the
  // chrome does not enter the counted area.
  mouse->drag(at(kLinedPage, kBox.minX() + 50, kBox.minY() + 20), at(kLinedPage, kBox.minX() + 80, kBox.minY() + 60),
              5, Qt::ControlModifier);
  QTest::qWait(300);
  EXPECT_EQ(bluePixels(), shownBefore);

  const core::Bytes bytes = document->writeIncremental();
  const std::string file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Starting the backward search 8 bytes before the end skips the marker that closes the file and
  // finds the one before it, which closes the original part. What follows is the appended update;
  // the original part holds "(Other)" and would defeat the check below.
  const std::string update = file.substr(file.rfind("%%EOF", file.size() - 8));
  EXPECT_NE(update.find("(Lined box)"), std::string::npos);
  EXPECT_EQ(update.find("(Other)"), std::string::npos);
}

}  // namespace
}  // namespace editor::testing
