// Each notification fires once per change of what it reports and never when nothing changed.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TestDocuments.h"
#include "ViewFixtures.h"

namespace {

using uitest::CountingView;

// A QSignalSpy records from the moment it is built, so a Spies made after the view is set up
// leaves the signals of that set-up out of its counts.
struct Spies {
  explicit Spies(ui::PageView& view)
      : document(&view, &ui::PageView::documentChanged),
        page(&view, &ui::PageView::currentPageChanged),
        scale(&view, &ui::PageView::scaleChanged),
        visible(&view, &ui::PageView::visibleRectChanged),
        ratio(&view, &ui::PageView::backingScaleChanged),
        selection(&view, &ui::PageView::selectionChanged) {}
  void clear() {
    for (QSignalSpy* spy : {&document, &page, &scale, &visible, &ratio, &selection}) spy->clear();
  }
  // document, page, scale, visible rectangle, pixel ratio, selection
  std::array<qsizetype, 6> counts() const {
    // The order must match the six numbers of Step::expected, because the two arrays are compared
    // place by place.
    return {document.count(), page.count(), scale.count(), visible.count(), ratio.count(), selection.count()};
  }
  QSignalSpy document, page, scale, visible, ratio, selection;
};

using Counts = std::array<qsizetype, 6>;

struct Step {
  // Serves both as the test's name and as the failure message, so it has to be a valid and unique
  // gtest name: letters and digits, no spaces.
  const char* what;
  std::function<void(CountingView&)> act;
  Counts expected;
};

class Notifications : public ::testing::TestWithParam<Step> {};

// Every step starts from a continuous view of five pages at scale 0.5, scrolled to the top.
TEST_P(Notifications, FireOncePerChange) {
  const Step& step = GetParam();
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(5));
  // A letter page is 612 by 792 points, so at 0.5 it takes 306 by 396 units of the 500 by 400
  // window. The scroll values in the steps below depend on this scale.
  view.setScaleFactor(0.5);
  // Whatever the window system still has to say about the new window is said before counting.
  QCoreApplication::processEvents();
  Spies spies(view);
  step.act(view);
  // Comparing all six counts makes a step fail for a signal it should not send as well as for one
  // it misses.
  EXPECT_EQ(spies.counts(), step.expected) << step.what;
}

std::string stepName(const ::testing::TestParamInfo<Step>& info) { return info.param.what; }

// Expected counts follow the order document, page, scale, visible rectangle, pixel ratio,
// selection. A new document counts as a page change even though the view was already at the first
// page. Scrolling to 30 stays within the first page's 396 units, while 420 lies past them and so
// also changes the current page.
INSTANTIATE_TEST_SUITE_P(
    Steps, Notifications,
    ::testing::Values(
        Step{"SameDocumentAgain", [](CountingView& v) { v.setDocument(v.document()); }, {0, 0, 0, 0, 0, 0}},
        Step{"NewDocument", [](CountingView& v) { v.setDocument(uitest::letterPages(2)); }, {1, 1, 0, 0, 0, 0}},
        Step{"NoDocument", [](CountingView& v) { v.setDocument(nullptr); }, {1, 1, 0, 1, 0, 0}},
        Step{"SameScale", [](CountingView& v) { v.setScaleFactor(0.5); }, {0, 0, 0, 0, 0, 0}},
        Step{"NewScale", [](CountingView& v) { v.setScaleFactor(0.75); }, {0, 0, 1, 1, 0, 0}},
        Step{"ZoomByOne", [](CountingView& v) { v.zoom(1, QPointF(10, 10)); }, {0, 0, 0, 0, 0, 0}},
        Step{"CurrentPageAgain", [](CountingView& v) { v.goToPage(0); }, {0, 0, 0, 0, 0, 0}},
        Step{"OtherPage", [](CountingView& v) { v.goToPage(3); }, {0, 1, 0, 1, 0, 0}},
        Step{"PageOutOfRange", [](CountingView& v) { v.goToPage(9); }, {0, 0, 0, 0, 0, 0}},
        Step{"ScrollWithinThePage",
             [](CountingView& v) { v.verticalScrollBar()->setValue(30); }, {0, 0, 0, 1, 0, 0}},
        Step{"ScrollToTheNextPage",
             [](CountingView& v) { v.verticalScrollBar()->setValue(420); }, {0, 1, 0, 1, 0, 0}},
        Step{"Resize", [](CountingView& v) { v.resize(520, 400); }, {0, 0, 0, 1, 0, 0}},
        Step{"RelayoutUnchanged", [](CountingView& v) { v.layoutDocumentView(); }, {0, 0, 0, 0, 0, 0}},
        Step{"ClearEmptySelection", [](CountingView& v) { v.clearSelection(); }, {0, 0, 0, 0, 0, 0}},
        Step{"SelectAll", [](CountingView& v) { v.selectAll(); }, {0, 0, 0, 0, 0, 1}},
        Step{"SelectAllTwice",
             [](CountingView& v) {
               v.selectAll();
               // This makes the same selection again, so the count stays at 1.
               v.selectAll();
             },
             {0, 0, 0, 0, 0, 1}},
        Step{"SelectAllThenClear",
             [](CountingView& v) {
               v.selectAll();
               // Here the selection does change a second time, from everything to nothing, hence
               // 2.
               v.clearSelection();
             },
             {0, 0, 0, 0, 0, 2}},
        Step{"SameScreen",
             [](CountingView& v) {
               // The event claims a screen change while the pixel ratio stays the same, so the
               // view has to compare ratios and not report on the event alone.
               QEvent screen(QEvent::ScreenChangeInternal);
               QApplication::sendEvent(&v, &screen);
             },
             {0, 0, 0, 0, 0, 0}},
        Step{"AutoScaleOn", [](CountingView& v) { v.setAutoScales(true); }, {0, 0, 1, 1, 0, 0}},
        Step{"SameDisplayBox", [](CountingView& v) { v.setDisplayBox(pdf::Box::crop); }, {0, 0, 0, 0, 0, 0}},
        Step{"InvalidatingDrawsButReportsNothing", [](CountingView& v) { v.invalidateAll(); },
             {0, 0, 0, 0, 0, 0}}),
    stepName);

TEST(PageViewNotifications, SlotThatChangesTheViewAgainReportsOnlyItsOwnChange) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 500, 400);
  view.setDocument(uitest::letterPages(5));
  int reentered = 0;
  QObject::connect(&view, &ui::PageView::scaleChanged, [&](double scale) {
    // The counter lets the slot act once. Its goToPage runs inside setScaleFactor, while
    // scaleChanged is still being delivered.
    if (scale == 0.5 && reentered++ == 0) view.goToPage(2);
  });
  Spies spies(view);
  view.setScaleFactor(0.5);
  EXPECT_EQ(spies.scale.count(), 1);
  // The nested goToPage has already reported the move from page 0 to page 2. A second count would
  // mean that the outer setScaleFactor reported it again on its way out.
  EXPECT_EQ(spies.page.count(), 1);
  EXPECT_EQ(view.currentPageIndex(), 2);
}

TEST(PageViewNotifications, PageChangeCarriesTheIndex) {
  CountingView view;
  uitest::showAt(view, 300, 300);
  view.setDocument(uitest::letterPages(3));
  // Built after setDocument, so the page change that comes with a new document is not among the
  // two counted below.
  QSignalSpy spy(&view, &ui::PageView::currentPageChanged);
  view.goToPage(2);
  view.goToPreviousPage();
  // An ASSERT, because at(1) below would read past the end of a shorter list.
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
  EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
}

}  // namespace
