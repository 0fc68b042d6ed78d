// Turning pages and scrolling with the keys, in single-page and continuous display.

#include <gtest/gtest.h>

#include "TestDocuments.h"
#include "ViewFixtures.h"

namespace {

using uitest::CountingView;

// Sends keys to a shown view, or calls goToPage directly, and checks which page becomes current
// and where the vertical scroll bar stands. Each table row becomes one PageKeys run with its own
// view of four pages, numbered from 0. The later tests cover what one key press cannot show:
// walking through a page, scrolling by screens, pages near the end, and changes to the page tree,
// which take effect through layoutDocumentView.
struct KeyCase {
  const char* name;
  ui::DisplayMode mode;
  bool fit;         // the page fits, so nothing scrolls
  int startPage;
  Qt::Key key;
  int expectedPage;
};

class PageKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PageKeys, MoveToTheExpectedPage) {
  const KeyCase& c = GetParam();
  CountingView view;
  view.setDisplayMode(c.mode);
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(4));
  if (c.fit)
    view.setAutoScales(true);
  else
    view.setScaleFactor(1.5);
  // Comes after the scale is set, so the page starts at its top in the final layout; the row where
  // Up turns back depends on that.
  view.goToPage(c.startPage);
  QTest::keyClick(&view, c.key);
  EXPECT_EQ(view.currentPageIndex(), c.expectedPage);
}

// GoogleTest builds the test names from these, so each row's name must be unique and free of
// spaces and punctuation.
std::string keyCaseName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

using M = ui::DisplayMode;
INSTANTIATE_TEST_SUITE_P(
    Keys, PageKeys,
    ::testing::Values(KeyCase{"FitDownTurns", M::singlePage, true, 1, Qt::Key_Down, 2},
                      KeyCase{"FitUpTurns", M::singlePage, true, 1, Qt::Key_Up, 0},
                      KeyCase{"FitRightTurns", M::singlePage, true, 1, Qt::Key_Right, 2},
                      KeyCase{"FitLeftTurns", M::singlePage, true, 1, Qt::Key_Left, 0},
                      KeyCase{"FitPageDownTurns", M::singlePage, true, 1, Qt::Key_PageDown, 2},
                      KeyCase{"FitPageUpTurns", M::singlePage, true, 2, Qt::Key_PageUp, 1},
                      KeyCase{"FitPageDownOnTheLastPageStays", M::singlePage, true, 3, Qt::Key_PageDown, 3},
                      KeyCase{"FitPageUpOnTheFirstPageStays", M::singlePage, true, 0, Qt::Key_PageUp, 0},
                      KeyCase{"Home", M::singlePage, true, 2, Qt::Key_Home, 0},
                      KeyCase{"End", M::singlePage, true, 1, Qt::Key_End, 3},
                      KeyCase{"ZoomedDownScrollsWithinThePage", M::singlePage, false, 1, Qt::Key_Down, 1},
                      KeyCase{"ZoomedPageDownScrollsWithinThePage", M::singlePage, false, 1, Qt::Key_PageDown, 1},
                      KeyCase{"ZoomedUpAtTheTopTurnsBack", M::singlePage, false, 1, Qt::Key_Up, 0},
                      KeyCase{"ContinuousEnd", M::continuous, false, 0, Qt::Key_End, 3},
                      KeyCase{"ContinuousHome", M::continuous, false, 3, Qt::Key_Home, 0}),
    keyCaseName);

TEST(PageViewNavigation, PageDownWalksThroughAZoomedPageThenTurns) {
  CountingView view;
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(2));
  view.setScaleFactor(1.5);
  int presses = 0;
  // The cap ends the loop if the page never turns. Scrolling covers 1188 - 400 = 788 units plus
  // margins, so at about 400 a press it takes two or three presses, and one more turns the page.
  while (view.currentPageIndex() == 0 && presses < 20) {
    QTest::keyClick(&view, Qt::Key_PageDown);
    ++presses;
  }
  EXPECT_EQ(view.currentPageIndex(), 1);
  // 792 points at 1.5 is 1188 units plus margins: about three screens of 400.
  EXPECT_GE(presses, 3);
  EXPECT_LE(presses, 5);
  // Turning forward lands at the top of the new page.
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  // Back up: the previous page comes at its bottom.
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(view.currentPageIndex(), 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST(PageViewNavigation, ContinuousPageDownScrollsAScreenAndTheCurrentPageFollows) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(5));
  view.setScaleFactor(0.5);
  // Read after the scale is set, since layout decides the step.
  const int screen = view.verticalScrollBar()->pageStep();
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.verticalScrollBar()->value(), screen);
  for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_PageDown);
  const auto visible = view.visiblePages();
  ASSERT_FALSE(visible.empty());
  const int current = view.currentPageIndex();
  // Which visible page counts as current is left open; it only has to be one of those on show.
  EXPECT_GE(current, view.indexOf(*visible.front()));
  EXPECT_LE(current, view.indexOf(*visible.back()));
  // Four presses cover about 1600 units, while a page at 0.5 is 396 high, so the first page is
  // long gone.
  EXPECT_GT(current, 0);
}

TEST(PageViewNavigation, GoToPageShowsThePageTop) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(5));
  view.setScaleFactor(0.5);
  view.goToPage(2);
  const auto page = view.page(2);
  const QRectF rect = view.pageToView(view.pageBounds(*page), *page);
  // The page's top margin stays in view above it; one unit of slack allows for scrolling in whole
  // units.
  EXPECT_NEAR(rect.top(), view.pageMargins().top(), 1.0);
  const auto visible = view.visiblePages();
  EXPECT_EQ(visible.front(), page);
  // A page too near the end to reach the top still becomes current.
  view.resize(500, 900);
  // Pages 3 and 4 together take 2 * 396 = 792 units plus margins, less than the 900 shown, so the
  // bar stops at its end before page 3 reaches the top.
  view.goToPage(3);
  EXPECT_EQ(view.currentPageIndex(), 3);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  // Confirms that page 3 really sits lower than usual, without which this case would test nothing
  // new.
  EXPECT_GT(view.pageToView(view.pageBounds(*view.page(3)), *view.page(3)).top(), view.pageMargins().top() + 1);
}

TEST(PageViewNavigation, PageTreeChangesNeedARelayoutAndKeepTheCurrentPage) {
  CountingView view;
  uitest::showAt(view, 400, 400);
  auto document = uitest::letterPages(3);
  view.setDocument(document);
  view.goToPage(2);
  // Holds the page itself, because its index changes from 2 to 0 when it moves and the letter
  // pages are told apart by identity.
  const auto shown = view.currentPage();
  document->movePage(2, 0);
  view.layoutDocumentView();
  EXPECT_EQ(view.currentPage(), shown);
  EXPECT_EQ(view.currentPageIndex(), 0);
  // Removes the very page being shown; index 0 then belongs to the page that followed it.
  document->removePage(0);
  view.layoutDocumentView();
  EXPECT_EQ(view.pageCount(), 2);
  EXPECT_EQ(view.currentPageIndex(), 0);
  EXPECT_GT(view.layoutPasses, 0);
}

}  // namespace
