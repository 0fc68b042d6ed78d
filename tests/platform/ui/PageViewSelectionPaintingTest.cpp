// Where selections and find highlights are painted: on the pages they were made on and nowhere else, while
// the user turns pages with the keys, in both display modes, at several zooms and every quarter turn.
//
// The pages hold black text on white and the view's background is grey, so any coloured pixel of a grab is a
// selection or highlight mark.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <map>
#include <set>

#include "TestDocuments.h"
#include "ViewFixtures.h"
#include "platform/pdf/TextSearch.h"

namespace {

using uitest::CountingView;

// `count` pages, each saying "Page n" in a grid spread over the whole page, so that some of it shows at any
// zoom, rotation and scroll position.
std::shared_ptr<pdf::Document> gridPages(int count, int rotate = 0) {
  std::vector<uitest::FixturePage> pages;
  for (int n = 1; n <= count; ++n) {
    uitest::FixturePage page;
    page.rotate = rotate;
    for (double y = 740; y > 0; y -= 140)
      for (double x : {40.0, 240.0, 440.0}) page.runs.push_back({x, y, 18, "Page " + std::to_string(n)});
    pages.push_back(page);
  }
  return uitest::makeDocument(pages);
}

bool isColoured(QRgb pixel) {
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  return std::max({r, g, b}) - std::min({r, g, b}) > 24;
}

// Coloured pixels of the painted viewport, counted per page shown and off every page.
struct Marks {
  std::map<int, int> onPage;
  int elsewhere = 0;
  QImage image;
};

Marks marksIn(ui::PageView& view) {
  Marks marks;
  marks.image = uitest::grabViewport(view);
  const double r = view.backingScaleFactor();
  std::vector<std::pair<int, QRect>> shown;
  for (const auto& page : view.visiblePages()) {
    const QRectF area = view.pageToView(view.pageBounds(*page), *page);
    shown.push_back({view.indexOf(*page), QRectF(area.topLeft() * r, area.size() * r).toAlignedRect()});
    marks.onPage[view.indexOf(*page)] = 0;
  }
  for (int y = 0; y < marks.image.height(); ++y) {
    for (int x = 0; x < marks.image.width(); ++x) {
      if (!isColoured(marks.image.pixel(x, y))) continue;
      auto on = std::find_if(shown.begin(), shown.end(), [&](const auto& s) { return s.second.contains(x, y); });
      if (on == shown.end())
        ++marks.elsewhere;
      else
        ++marks.onPage[on->first];
    }
  }
  return marks;
}

// No page shown but those of `marked` carries marks, and nothing is painted off the pages. Returns the pages
// shown with marks (a marked page may show only a strip without text).
std::set<int> expectMarksOnlyOn(ui::PageView& view, const std::set<int>& marked) {
  const Marks marks = marksIn(view);
  std::set<int> shownMarked;
  for (const auto& [page, count] : marks.onPage) {
    if (count > 0) shownMarked.insert(page);
    if (marked.count(page) == 0) {
      EXPECT_EQ(count, 0) << "coloured pixels on page " << page + 1;
    }
  }
  EXPECT_EQ(marks.elsewhere, 0);
  return shownMarked;
}

// Presses a key and checks the marks afterwards.
std::set<int> pressAndCheck(ui::PageView& view, Qt::Key key, const std::set<int>& marked) {
  QTest::keyClick(&view, key);
  SCOPED_TRACE(testing::Message() << "after " << QKeySequence(key).toString().toStdString() << ", on page "
                                  << view.currentPageIndex() + 1);
  return expectMarksOnlyOn(view, marked);
}

void drag(ui::PageView& view, QPoint from, QPoint to) {
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
  // Qt Test's mouseMove sends no buttons; a real drag holds the left button.
  QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
}

// Two grabs side by side, for a person to look at.
void saveSideBySide(const QImage& left, const QImage& right, const char* name) {
  QImage both(left.width() + right.width() + 8, std::max(left.height(), right.height()), QImage::Format_RGB32);
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawImage(0, 0, left);
  painter.drawImage(left.width() + 8, 0, right);
  painter.end();
  EXPECT_TRUE(both.save(QString::fromUtf8(RAVAVIDIR_TEST_TMP "/") + name));
}

TEST(PageViewSelectionPainting, ASelectionStaysOnItsPageWhilePagesTurn) {
  // What a reader does in a long file: select the first lines of page 1, go to the end, page back a while.
  CountingView view;
  uitest::showAt(view, 500, 400);
  view.setDocument(gridPages(2000));
  view.setScaleFactor(0.45);  // a whole page fits, so every Page Up turns a page
  view.setFocus();
  const auto first = view.page(0);
  drag(view, view.pageToView(gfx::Point{30, 760}, *first).toPoint(),
       view.pageToView(gfx::Point{600, 595}, *first).toPoint());
  const std::string selected = view.currentSelection().string();
  ASSERT_EQ(selected.substr(0, 6), "Page 1");
  const Marks onFirst = marksIn(view);
  EXPECT_GT(onFirst.onPage.at(0), 0);

  QTest::keyClick(&view, Qt::Key_End);
  ASSERT_EQ(view.currentPageIndex(), 1999);
  const Marks onLast = marksIn(view);
  saveSideBySide(onFirst.image, onLast.image, "page-view-selection-first-and-last-page.png");
  EXPECT_EQ(onLast.onPage.at(1999), 0);
  for (int i = 0; i < 300; ++i) QTest::keyClick(&view, Qt::Key_PageUp);
  ASSERT_EQ(view.currentPageIndex(), 1699);
  expectMarksOnlyOn(view, {0});

  // Copying still takes the selection, wherever the view is.
  QGuiApplication::clipboard()->setText("before");
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), selected);

  pressAndCheck(view, Qt::Key_Home, {0});
  EXPECT_EQ(marksIn(view).onPage.at(0), onFirst.onPage.at(0));
}

struct ViewCase {
  const char* name;
  ui::DisplayMode mode;
  int rotate;
  double scale;
};

class MarksFollowTheirPages : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    view.setDisplayMode(GetParam().mode);
    uitest::showAt(view, 500, 400);
    view.setDocument(gridPages(12, GetParam().rotate));
    view.setScaleFactor(GetParam().scale);
    view.setFocus();
  }

  // From the first page to the last and back with the keys, checking the marks at every stop.
  void turnPages(const std::set<int>& marked) {
    pressAndCheck(view, Qt::Key_Home, marked);
    pressAndCheck(view, Qt::Key_PageDown, marked);
    const std::set<int> atEnd = pressAndCheck(view, Qt::Key_End, marked);
    ASSERT_GT(view.indexOf(*view.visiblePages().front()), 0) << "the first page still shows";
    EXPECT_EQ(atEnd.count(11), marked.count(11));
    for (int i = 0; i < 14; ++i) pressAndCheck(view, Qt::Key_PageUp, marked);
    // Back on the first page its marks show again.
    EXPECT_EQ(pressAndCheck(view, Qt::Key_Home, marked).count(0), 1u);
  }

  CountingView view;
};

TEST_P(MarksFollowTheirPages, TheCurrentSelection) {
  const auto first = view.page(0);
  view.setCurrentSelection(view.selectionBetween(*first, {0, 792}, *first, {612, 0}));
  ASSERT_EQ(view.currentSelection().pages().size(), 1u);
  turnPages({0});
}

TEST_P(MarksFollowTheirPages, FindHighlights) {
  auto found = pdf::findString(*view.document(), "Page 1");
  std::set<int> pages;
  for (const auto& hit : found) pages.insert(view.indexOf(*hit.pages().front()));
  ASSERT_EQ(pages, (std::set<int>{0, 9, 10, 11}));  // "Page 1", "Page 10", "Page 11", "Page 12"
  view.setHighlightedSelections(std::move(found));
  turnPages(pages);
}

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

std::string viewCaseName(const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; }

using M = ui::DisplayMode;
INSTANTIATE_TEST_SUITE_P(Views, MarksFollowTheirPages,
                         ::testing::Values(ViewCase{"SinglePageFits", M::singlePage, 0, 0.45},
                                           ViewCase{"SinglePageZoomed", M::singlePage, 0, 1.5},
                                           ViewCase{"SinglePageTurned90", M::singlePage, 90, 0.45},
                                           ViewCase{"SinglePageTurned180Zoomed", M::singlePage, 180, 1.5},
                                           ViewCase{"SinglePageTurned270", M::singlePage, 270, 0.8},
                                           ViewCase{"ContinuousSmall", M::continuous, 0, 0.3},
                                           ViewCase{"ContinuousZoomed", M::continuous, 0, 1.5},
                                           ViewCase{"ContinuousTurned90", M::continuous, 90, 0.5},
                                           ViewCase{"ContinuousTurned270Zoomed", M::continuous, 270, 1.2}),
                         viewCaseName);

TEST(PageViewSelectionPainting, ASelectionAcrossTwoPagesDrawsOnBoth) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 700);
  view.setDocument(gridPages(4));
  view.setScaleFactor(0.25);
  view.setFocus();
  ASSERT_GE(view.visiblePages().size(), 3u);
  drag(view, view.pageToView(gfx::Point{230, 330}, *view.page(0)).toPoint(),
       view.pageToView(gfx::Point{230, 470}, *view.page(1)).toPoint());
  ASSERT_EQ(view.currentSelection().pages().size(), 2u);
  EXPECT_EQ(expectMarksOnlyOn(view, {0, 1}), (std::set<int>{0, 1}));

  // Shown one page at a time, each page carries its own part.
  view.setDisplayMode(ui::DisplayMode::singlePage);
  view.setScaleFactor(0.45);
  view.goToPage(0);
  EXPECT_EQ(expectMarksOnlyOn(view, {0, 1}), (std::set<int>{0}));
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(expectMarksOnlyOn(view, {0, 1}), (std::set<int>{1}));
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_TRUE(expectMarksOnlyOn(view, {0, 1}).empty());
}

TEST(PageViewSelectionPainting, TextOutsideTheShownBoxLeavesNoMarkBesideThePage) {
  // The second line is set above the crop box: selected with the rest, but not shown.
  uitest::FixturePage cropped;
  cropped.cropBox = gfx::Rect{0, 0, 612, 700};
  cropped.runs = {{72, 650, 24, "inside the box"}, {72, 740, 24, "above the box"}};
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 700);
  view.setDocument(uitest::makeDocument({cropped, cropped}));
  view.setScaleFactor(0.4);
  view.verticalScrollBar()->setValue(120);  // the second page's top edge in the middle of the view
  view.selectAll();
  ASSERT_EQ(view.currentSelection().string(), "inside the box\nabove the box\ninside the box\nabove the box");
  EXPECT_EQ(expectMarksOnlyOn(view, {0, 1}), (std::set<int>{0, 1}));
}

TEST(PageViewSelectionPainting, ReplacingOrClosingTheDocumentLeavesNoMarks) {
  CountingView view;
  uitest::showAt(view, 500, 400);
  view.setDocument(gridPages(3));
  view.setScaleFactor(0.45);
  view.setFocus();
  const auto first = view.page(0);
  view.setCurrentSelection(view.selectionBetween(*first, {0, 792}, *first, {612, 400}));
  view.setHighlightedSelections(pdf::findString(*view.document(), "Page"));
  ASSERT_GT(marksIn(view).onPage.at(0), 0);

  // The same pages again, as a reopened or reverted file would bring them.
  view.setDocument(gridPages(3));
  EXPECT_TRUE(expectMarksOnlyOn(view, {}).empty());
  QGuiApplication::clipboard()->setText("before");
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  view.setHighlightedSelections(pdf::findString(*view.document(), "Page 2"));
  view.setDocument(nullptr);
  const Marks closed = marksIn(view);
  EXPECT_TRUE(closed.onPage.empty());
  EXPECT_EQ(closed.elsewhere, 0);
}

}  // namespace
