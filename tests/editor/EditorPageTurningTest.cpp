// The page keys and the page-scrolling commands turn one page at a time, report the new page, drop the text-box
// selection, and beep at either end without moving.

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/SystemBeep.h"

namespace editor::testing {
namespace {

class EditorPageTurningTest : public EditorTest {
 protected:
  void SetUp() override { ui::SystemBeep::setHandler([this] { ++beeps; }); }
  // The handler is shared by the whole program and captures this fixture, so it must be removed
  // before the fixture is destroyed.
  void TearDown() override { ui::SystemBeep::setHandler({}); }

  std::unique_ptr<EditorPDFView> shownView() {
    auto view = makeView(open({{}, {}, {}}), {500, 600});
    view->show();
    (void)QTest::qWaitForWindowExposed(view.get());
    // Connected only after the view is shown, so page changes during set-up do not end up in the
    // reported list.
    view->onPageChange = [this](int index) { reported.push_back(index); };
    return view;
  }

  int beeps = 0;
  std::vector<int> reported;
};

// The delta is worked out from the event alone, with no view. An empty result means the key does
// not turn pages, which differs from a turn that fails at an end.
TEST(EditorPageTurnDelta, PageKeysWhateverTheModifiers) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::optional<int> delta;
  };
  const Case cases[] = {
      {Qt::Key_PageUp, Qt::NoModifier, -1},        {Qt::Key_PageDown, Qt::NoModifier, +1},
      {Qt::Key_PageUp, Qt::ControlModifier, -1},   {Qt::Key_PageDown, Qt::ShiftModifier | Qt::AltModifier, +1},
      {Qt::Key_Up, Qt::NoModifier, std::nullopt},  {Qt::Key_Down, Qt::NoModifier, std::nullopt},
      {Qt::Key_Home, Qt::NoModifier, std::nullopt}, {Qt::Key_Space, Qt::NoModifier, std::nullopt},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(EditorPDFView::pageTurnDelta(event), c.delta) << c.key << " " << c.modifiers.toInt();
  }
}

TEST_F(EditorPageTurningTest, PageKeysTurnOnePageAndBeepAtTheEnds) {
  auto view = shownView();
  ASSERT_EQ(view->currentPageIndex(), 0);
  struct Step {
    Qt::Key key;
    int page;
    // The running total since SetUp, not the beeps of this step: it stays at 1 through both
    // successful turns and rises to 2 at the last page.
    int beeps;
  };
  // Up on the first page beeps; Down walks every page; Down on the last page beeps; Up walks back.
  const Step steps[] = {{Qt::Key_PageUp, 0, 1},   {Qt::Key_PageDown, 1, 1}, {Qt::Key_PageDown, 2, 1},
                        {Qt::Key_PageDown, 2, 2}, {Qt::Key_PageUp, 1, 2},   {Qt::Key_PageUp, 0, 2}};
  for (const Step& step : steps) {
    QTest::keyClick(view.get(), step.key);
    EXPECT_EQ(view->currentPageIndex(), step.page) << step.key;
    EXPECT_EQ(beeps, step.beeps) << step.key;
  }
  // Six presses give four reports, because the two that beep at an end report no page.
  EXPECT_EQ(reported, (std::vector<int>{1, 2, 1, 0}));
}

// The commands share the rules of the keys: the third call down stays on the last page, beeps once
// and reports nothing.
TEST_F(EditorPageTurningTest, ThePageScrollingCommandsTurnPagesToo) {
  auto view = shownView();
  view->scrollPageDown();
  view->scrollPageDown();
  EXPECT_EQ(view->currentPageIndex(), 2);
  view->scrollPageDown();
  EXPECT_EQ(beeps, 1);
  view->scrollPageUp();
  EXPECT_EQ(view->currentPageIndex(), 1);
  EXPECT_EQ(reported, (std::vector<int>{1, 2, 1}));
}

TEST_F(EditorPageTurningTest, TurningClearsTheSelectedTextBoxEvenAtTheEnds) {
  auto view = shownView();
  // The view's selection does not keep the box alive, so the test holds it; an expired selection
  // then means that it was cleared, not that the annotation died.
  const std::shared_ptr<pdf::Annotation> box = view->document()->page(0)->annotations().all().front();
  // Page Up on the first page cannot move and must still clear the selection; Page Down then does
  // so with a real turn.
  for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
    view->selectedFreeText = box;
    QTest::keyClick(view.get(), key);
    EXPECT_TRUE(view->selectedFreeText.expired()) << key;
  }
}

// Having no document is not the same as being at an end: the turn is silent and reports nothing.
TEST_F(EditorPageTurningTest, WithoutADocumentNothingHappens) {
  auto view = makeView(nullptr);
  view->onPageChange = [this](int index) { reported.push_back(index); };
  view->turnPage(1);
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace editor::testing
