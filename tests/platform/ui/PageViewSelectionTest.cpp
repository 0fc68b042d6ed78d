// Selecting text with the mouse and keys, copying it, and showing find highlights.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "TestDocuments.h"
#include "ViewFixtures.h"

namespace {

using uitest::CountingView;

// Words set apart so that their places are known: each run at its own baseline start, 24 points high.
std::vector<uitest::FixturePage> wordPages(int rotate = 0) {
  uitest::FixturePage first;
  first.rotate = rotate;
  // The first three runs share a baseline but start at least 120 points apart, while "delta
  // epsilon" is one run and so gives a line of two words. The expected strings and the x values in
  // the tests depend on these places.
  first.runs = {{72, 700, 24, "alpha"}, {200, 700, 24, "beta"}, {320, 700, 24, "gamma"},
                {72, 600, 24, "delta epsilon"}};
  uitest::FixturePage second;
  second.rotate = rotate;
  second.runs = {{72, 700, 24, "zeta"}, {72, 600, 24, "theta"}};
  return {first, second};
}

struct SelectionFixture : ::testing::Test {
  // Has to run before at(), which looks up a page of the open document. At 0.8 an unturned page is
  // about 490 by 634 units, taller than the 500 of the window.
  void open(ui::DisplayMode mode, int rotate = 0) {
    view.setDisplayMode(mode);
    uitest::showAt(view, 700, 500);
    view.setDocument(uitest::makeDocument(wordPages(rotate)));
    view.setScaleFactor(0.8);
    view.setFocus();
  }
  // Takes a point in PDF user space, so tests can name places by the runs' coordinates whatever
  // the rotation. The result holds for the current scale and scroll position and must be computed
  // again after either changes.
  QPoint at(int page, gfx::Point user) { return view.pageToView(user, *view.page(page)).toPoint(); }
  std::string selected() const { return view.currentSelection().string(); }

  CountingView view;
};

TEST_F(SelectionFixture, DragSelectsTheCharactersBetween) {
  open(ui::DisplayMode::singlePage);
  QSignalSpy changed(&view, &ui::PageView::selectionChanged);
  // x 201 is just inside the "b" that starts at 200, so the selection begins before it. The drag
  // ends at 350: in 24 point Helvetica "g" and "a" are about 13.3 wide each, so "m" starts near
  // 346.7 and has its middle near 356.7. The end falls in its left half, which leaves "m" out and
  // gives "ga".
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, {201, 708}));
  QTest::mouseMove(view.viewport(), at(0, {340, 708}));
  // Qt Test's mouseMove sends no buttons; a real drag holds the left button.
  QMouseEvent drag(QEvent::MouseMove, at(0, {350, 708}), view.viewport()->mapToGlobal(at(0, {350, 708})),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &drag);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(0, {350, 708}));
  // Runs set far apart on one baseline are lines of their own in the page text.
  EXPECT_EQ(selected(), "beta\nga");
  // How many signals a drag sends depends on how many of its moves change the selection, so the
  // test asks for at least one.
  EXPECT_GE(changed.count(), 1);
  // A click elsewhere clears it.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(0, {400, 400}));
  EXPECT_TRUE(view.currentSelection().isEmpty());
}

TEST_F(SelectionFixture, DoubleClickSelectsAWordAndTripleClickTheLine) {
  open(ui::DisplayMode::singlePage);
  // "epsilon" runs from about x 131 to 207, and 190 falls on its "o".
  const QPoint onEpsilon = at(0, {190, 607});
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onEpsilon);
  EXPECT_EQ(selected(), "epsilon");
  // A press at the same point straight after the double click counts as the third click of a
  // triple.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, onEpsilon);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, onEpsilon);
  EXPECT_EQ(selected(), "delta epsilon");
}

// SelectionFixture already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class RotatedSelection : public SelectionFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RotatedSelection, DoubleClickFindsTheWordUnderThePointer) {
  open(ui::DisplayMode::singlePage, GetParam());
  // The same user space points serve all four turns, since at() applies the page's rotation. A hit
  // test that ignored the rotation would look in the wrong place on the turned pages.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(0, {220, 707}));
  EXPECT_EQ(selected(), "beta");
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(0, {90, 707}));
  EXPECT_EQ(selected(), "alpha");
}

INSTANTIATE_TEST_SUITE_P(QuarterTurns, RotatedSelection, ::testing::Values(0, 90, 180, 270));

TEST_F(SelectionFixture, DragAcrossPagesInAContinuousView) {
  open(ui::DisplayMode::continuous);
  // At 0.3 a page is about 238 units high, so two of them come within the window's 500 and the
  // drag needs no scrolling.
  view.setScaleFactor(0.3);
  // Computed after the scale change. One view unit now covers about 3.3 points of the page, so
  // rounding can move a point by up to about 1.7. x 330 stays in the right half of "g" (middle
  // near 326.7) even then, and the selection starts after it with "amma".
  const QPoint start = at(0, {330, 708});
  const QPoint end = at(1, {85, 608});
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
  QMouseEvent drag(QEvent::MouseMove, end, view.viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &drag);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);
  const auto& runs = view.currentSelection().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].page, view.page(0));
  EXPECT_EQ(runs[1].page, view.page(1));
  EXPECT_EQ(runs[0].text->text(runs[0].begin, runs[0].end), "amma\ndelta epsilon");
  EXPECT_EQ(runs[1].text->text(runs[1].begin, runs[1].end), "zeta\nth");
}

TEST_F(SelectionFixture, SelectAllAndCopyWithTheKeys) {
  open(ui::DisplayMode::singlePage);
  QGuiApplication::clipboard()->setText("before");
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");  // nothing selected: nothing copied
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  // Select all takes both pages although the single page mode shows one at a time.
  EXPECT_EQ(view.currentSelection().pages().size(), 2u);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "alpha\nbeta\ngamma\ndelta epsilon\nzeta\ntheta");
}

TEST_F(SelectionFixture, SelectionsAreDrawnOverThePageWithoutRedrawingIt) {
  open(ui::DisplayMode::singlePage);
  const QImage plain = uitest::grabViewport(view);
  // Read after the first grab, so the drawing done for that grab is not held against the
  // selections.
  const int drawn = view.drawPageCalls;
  const auto page = view.page(0);
  view.setHighlightedSelections({view.selectionBetween(*page, {200, 705}, *page, {250, 705})});
  const QImage highlighted = uitest::grabViewport(view);
  view.setCurrentSelection(view.selectionBetween(*page, {72, 605}, *page, {150, 605}));
  const QImage selected = uitest::grabViewport(view);
  EXPECT_EQ(view.drawPageCalls, drawn);
  const double r = view.backingScaleFactor();
  // Counts the pixels inside a user space rectangle that differ from the plain grab. The view
  // rectangle is multiplied by the pixel ratio because the grab is in device pixels. For example,
  // 30 by 10 points at 0.8 is 24 by 8 units, or about 192 pixels at ratio 1, against which the
  // threshold of 50 is set.
  auto changedIn = [&](const QImage& image, gfx::Rect user) {
    const QRectF area = view.pageToView(user, *page);
    const QRect device = QRectF(area.topLeft() * r, area.size() * r).toAlignedRect();
    int changed = 0;
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
    for (int y = device.top(); y <= device.bottom(); ++y)
      for (int x = device.left(); x <= device.right(); ++x) changed += image.pixel(x, y) != plain.pixel(x, y);
    return changed;
  };
  EXPECT_GT(changedIn(highlighted, {205, 700, 30, 10}), 50);
  EXPECT_EQ(changedIn(highlighted, {80, 600, 30, 10}), 0);
  EXPECT_GT(changedIn(selected, {80, 600, 30, 10}), 50);
  // Highlights stay while the current selection shows.
  EXPECT_GT(changedIn(selected, {205, 700, 30, 10}), 50);
}

TEST_F(SelectionFixture, ANewDocumentDropsTheSelection) {
  open(ui::DisplayMode::singlePage);
  view.selectAll();
  // Built after selectAll, so the one signal expected is that of the selection being dropped.
  QSignalSpy changed(&view, &ui::PageView::selectionChanged);
  view.setDocument(uitest::letterPages(1));
  EXPECT_TRUE(view.currentSelection().isEmpty());
  EXPECT_TRUE(view.highlightedSelections().empty());
  EXPECT_EQ(changed.count(), 1);
}

}  // namespace
