// The thumbnail strip's keys: which key events step and where, who counts as focused, the strip registry, and
// the step itself on a manual clock.

#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "ThumbnailStripStandIn.h"
#include "editor/FirstDescendantView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace editor::testing {
namespace {

using Step = EditorPDFView::ThumbnailStep;
using Responder = EditorPDFView::ResponderClass;

// Runs two classifiers over one table: arrowKeyDelta answers for the Up and Down arrows alone,
// while thumbnailKeyStep also covers the page keys, Home and End. A page key therefore has a step
// but no arrow delta.
TEST(ThumbnailKeyClassifiers, KeyEventsWithAndWithoutModifiers) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::optional<int> arrow;
    Step step;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
  // The keypad flag by itself changes nothing, but it does not excuse another modifier: Shift with
  // a keypad arrow gives no step, just as Shift with a plain arrow does.
  const Case cases[] = {
      {Qt::Key_Up, none, -1, EditorPDFView::thumbnailBack},
      {Qt::Key_Down, none, +1, EditorPDFView::thumbnailForward},
      // Keypad arrows (Num Lock off) are arrows.
      {Qt::Key_Up, keypad, -1, EditorPDFView::thumbnailBack},
      {Qt::Key_Down, keypad, +1, EditorPDFView::thumbnailForward},
      {Qt::Key_Up, Qt::ShiftModifier, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Up, Qt::ControlModifier, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Down, Qt::AltModifier, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Down, Qt::MetaModifier, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Down, Qt::ShiftModifier | keypad, std::nullopt, EditorPDFView::thumbnailNone},
      // The page keys step whatever is held.
      {Qt::Key_PageUp, none, std::nullopt, EditorPDFView::thumbnailBack},
      {Qt::Key_PageUp, Qt::ControlModifier, std::nullopt, EditorPDFView::thumbnailBack},
      {Qt::Key_PageDown, Qt::ShiftModifier | Qt::AltModifier, std::nullopt, EditorPDFView::thumbnailForward},
      {Qt::Key_PageDown, keypad, std::nullopt, EditorPDFView::thumbnailForward},
      {Qt::Key_Home, none, std::nullopt, EditorPDFView::thumbnailFirst},
      {Qt::Key_End, none, std::nullopt, EditorPDFView::thumbnailLast},
      {Qt::Key_Home, keypad, std::nullopt, EditorPDFView::thumbnailFirst},
      {Qt::Key_End, keypad, std::nullopt, EditorPDFView::thumbnailLast},
      {Qt::Key_Home, Qt::ShiftModifier, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_End, Qt::ControlModifier, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Left, none, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Right, none, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_J, none, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Space, none, std::nullopt, EditorPDFView::thumbnailNone},
      {Qt::Key_Return, none, std::nullopt, EditorPDFView::thumbnailNone},
  };
  for (const Case& c : cases) {
    for (const bool repeat : {false, true}) {  // a held key steps on every repeat
      const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), repeat);
      // The modifiers appear as their integer value, which together with the key name and the
      // repeat mark tells the table's rows apart in a failure message.
      const std::string where = QKeySequence(c.key).toString().toStdString() + " " +
                                std::to_string(c.modifiers.toInt()) + (repeat ? " repeated" : "");
      EXPECT_EQ(EditorPDFView::arrowKeyDelta(event), c.arrow) << where;
      EXPECT_EQ(EditorPDFView::thumbnailKeyStep(event), c.step) << where;
    }
  }
}

TEST(FirstDescendantView, ItselfThenDepthFirstInChildOrder) {
  QWidget root;
  auto* first = new QWidget(&root);
  // Three levels below the root, while the second line edit is a direct child. A breadth-first
  // search would return the second one, so the pair tells the two orders apart.
  auto* deep = new QLineEdit(new QWidget(first));
  auto* second = new QLineEdit(&root);
  EXPECT_EQ(firstDescendantView<QLineEdit>(&root), deep);  // the first child's subtree before the second child
  EXPECT_EQ(firstDescendantView<QLineEdit>(second), second);
  // The root is itself a QWidget, so the search ends there before it looks at a child.
  EXPECT_EQ(firstDescendantView<QWidget>(&root), &root);
  EXPECT_EQ(firstDescendantView<QAbstractScrollArea>(&root), nullptr);
  EXPECT_EQ(firstDescendantView<QLineEdit>(nullptr), nullptr);
}

TEST(ThumbnailStripRegistry, DestroyedStripsDropOutAndAncestorsAreFound) {
  // A plain list widget without the strip's object name, so being in the registry is the one thing
  // that marks it as a strip here.
  auto strip = std::make_unique<QListWidget>();
  EditorPDFView::thumbnailStrips().append(strip.get());
  // A child of the viewport, not of the list itself, so the walk up has to pass through the
  // viewport to reach the strip.
  auto* row = new QLabel(strip->viewport());
  QWidget unregistered;
  auto* inside = new QWidget(&unregistered);

  EXPECT_EQ(EditorPDFView::thumbnailStripAncestor(strip.get()), strip.get());
  EXPECT_EQ(EditorPDFView::thumbnailStripAncestor(row), strip.get());
  EXPECT_EQ(EditorPDFView::thumbnailStripAncestor(inside), nullptr);
  EXPECT_EQ(EditorPDFView::thumbnailStripAncestor(nullptr), nullptr);

  // The registry is shared by the whole process and may hold other strips, so the test compares
  // with a count taken now and not with zero.
  const qsizetype registered = EditorPDFView::thumbnailStrips().size();
  strip.reset();
  // The entry has to go altogether: a strip that merely turned into a null pointer would keep the
  // count and fail here, and the next check would find the null.
  EXPECT_EQ(EditorPDFView::thumbnailStrips().size(), registered - 1);
  EXPECT_FALSE(EditorPDFView::thumbnailStrips().contains(nullptr));
}

using ThumbnailKeysTest = StripWindowTest;

// Moves the manual clock by hand. Steps at 0, 10 and 20 ms count and give pages 1, 2 and 3; the
// one at 5 ms is dropped without a callback.
TEST_F(ThumbnailKeysTest, StepsCloserThanEightMillisecondsCountOnce) {
  auto w = stripWindow(5);
  EditorPDFView& view = *w->view;
  view.navigateThumbnails(EditorPDFView::thumbnailForward);
  clock.advance(0.005);
  view.navigateThumbnails(EditorPDFView::thumbnailForward);
  EXPECT_EQ(navigated, (std::vector<int>{1}));
  // The ignored step did not restart the wait: 5 ms more are 10 ms since the step that counted.
  clock.advance(0.005);
  // Had the dropped step at 5 ms restarted the wait, this one would come just 5 ms after it and be
  // dropped as well.
  view.navigateThumbnails(EditorPDFView::thumbnailForward);
  clock.advance(0.010);
  view.navigateThumbnails(EditorPDFView::thumbnailForward);
  EXPECT_EQ(navigated, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(view.currentPageIndex(), 3);
  // The strip follows because the fixture's callback sets its row, and the next step starts from
  // that row.
  EXPECT_EQ(w->strip->currentRow(), 3);
}

// Walks a three-page document from its first page to the last and back. The beep numbers in the
// table are running totals, not beeps per step, so the order of the rows matters.
TEST_F(ThumbnailKeysTest, EndsBeepForSingleStepsAndAreSilentForHomeAndEnd) {
  auto w = stripWindow(3);
  EditorPDFView& view = *w->view;
  std::vector<int> reported;
  view.onPageChange = [&](int index) { reported.push_back(index); };
  struct Case {
    Step step;
    int page;
    int beeps;
  };
  // Back on page 0 beeps, while First on page 0 stays silent. Last moves to page 2, and Last again
  // is silent; Forward there brings the total to 2, and the remaining rows add none.
  const Case cases[] = {
      {EditorPDFView::thumbnailBack, 0, 1},  {EditorPDFView::thumbnailFirst, 0, 1},
      {EditorPDFView::thumbnailLast, 2, 1},  {EditorPDFView::thumbnailLast, 2, 1},
      {EditorPDFView::thumbnailForward, 2, 2}, {EditorPDFView::thumbnailBack, 1, 2},
      {EditorPDFView::thumbnailFirst, 0, 2}, {EditorPDFView::thumbnailNone, 0, 2},
  };
  for (const Case& c : cases) {
    // 100 ms is well past the 8 ms wait, so no step is dropped for coming too soon.
    clock.advance(0.1);
    view.navigateThumbnails(c.step);
    EXPECT_EQ(view.currentPageIndex(), c.page) << c.step;
    EXPECT_EQ(beeps, c.beeps) << c.step;
  }
  // Eight steps, but just three change the page: Last to 2, Back to 1 and First to 0. Steps that
  // stay where they are call neither callback.
  EXPECT_EQ(navigated, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(reported, navigated);
}

TEST_F(ThumbnailKeysTest, TheStripsPageIsReadBeforeTheViewsPage) {
  auto w = stripWindow(6);
  EditorPDFView& view = *w->view;
  w->strip->setCurrentRow(4);  // the strip moved on its own; the view still shows the first page
  // Row 4 gives page 5. Counted from the view's own first page, the step would have landed on page
  // 1.
  view.navigateThumbnails(EditorPDFView::thumbnailForward);
  EXPECT_EQ(view.currentPageIndex(), 5);
  EXPECT_EQ(navigated, (std::vector<int>{5}));

  // A strip with nothing current: no step, no beep.
  w->strip->setCurrentRow(-1);
  // Needed so that the step is refused because of the missing row, not because it follows the last
  // one too soon.
  clock.advance(0.1);
  view.navigateThumbnails(EditorPDFView::thumbnailBack);
  EXPECT_EQ(view.currentPageIndex(), 5);
  EXPECT_EQ(beeps, 0);

  // Without the callback the view's own page counts.
  view.thumbnailPageIndex = nullptr;
  clock.advance(0.1);
  // The view is on page 5, so going back gives 4, although the strip's row was cleared to -1
  // above.
  view.navigateThumbnails(EditorPDFView::thumbnailBack);
  EXPECT_EQ(view.currentPageIndex(), 4);
}

TEST_F(ThumbnailKeysTest, WithoutADocumentNothingHappens) {
  // This view comes straight from the fixture and not from a strip window, so the test has to set
  // the recording callback itself.
  auto view = makeView(nullptr);
  view->onThumbnailNavigate = [this](int index) { navigated.push_back(index); };
  for (const Step step : {EditorPDFView::thumbnailForward, EditorPDFView::thumbnailBack,
                          EditorPDFView::thumbnailLast}) {
    // Spaces the steps out, so that an empty record cannot be the work of the 8 ms wait. Unlike a
    // step past either end, a step without a document does not beep.
    clock.advance(0.1);
    view->navigateThumbnails(step);
  }
  EXPECT_TRUE(navigated.empty());
  EXPECT_EQ(beeps, 0);
}

TEST_F(ThumbnailKeysTest, AnOpenInlineEditIsCommittedBeforeTheStep) {
  auto w = stripWindow(textBoxDocument());
  EditorPDFView& view = *w->view;
  // Held here so that the text can still be read from the annotation after the editor has closed.
  const std::shared_ptr<pdf::Annotation> box = view.document()->page(0)->annotations().all().front();
  view.beginInlineEditing(box);
  auto* editor = qobject_cast<QTextEdit*>(view.inlineEditor());
  ASSERT_NE(editor, nullptr);
  // Set in the editor widget alone; the annotation gets it when the step commits the edit. Letters
  // beyond ASCII show that the contents come back as the same UTF-8 text.
  editor->setPlainText(QStringLiteral("Żółć — Ψυχή, čeština"));
  view.navigateThumbnails(EditorPDFView::thumbnailForward);
  EXPECT_EQ(view.inlineEditor(), nullptr);
  // The annotation itself is still alive through box, so an expired reference means that the view
  // has let go of its selection.
  EXPECT_TRUE(view.selectedFreeText.expired());
  EXPECT_EQ(box->contents(), "Żółć — Ψυχή, čeština");
  EXPECT_EQ(view.currentPageIndex(), 1);
}

// Sorts a focused widget into editor, strip, text input or other. Ancestry, the strip's name and
// the position on screen can each decide, and text inputs come first: a line edit inside the strip
// is still a text input.
TEST_F(ThumbnailKeysTest, ResponderClasses) {
  auto w = stripWindow(2);
  QWidget& window = w->window;
  auto* stripRow = new QLabel(w->strip->viewport());
  // Outside the strip: widgets lying over it, the way an item view of the strip reached some other way does.
  auto overlay = [&](QRect geometry) {
    auto* widget = new QWidget(&window);
    widget->setGeometry(geometry);
    widget->show();
    return widget;
  };
  const QRect strip = w->strip->geometry();
  // The strip is 120 wide, so this one is 128 and the next 129: the limit lies at 8 more than the
  // strip's width.
  QWidget* asWide = overlay(QRect(strip.topLeft(), QSize(strip.width() + 8, 100)));
  QWidget* tooWide = overlay(QRect(strip.topLeft(), QSize(strip.width() + 9, 100)));
  // 4 points grown: a centre 4 outside the strip's right edge still counts, 5 does not.
  QWidget* centreJustIn = overlay(QRect(strip.right() + 1 + 4 - 60, 100, 120, 40));
  // The strip's right edge is at x 120. This widget starts at 65 and is 120 wide, so its centre is
  // at 125; the one above starts at 64 and has its centre at 124.
  QWidget* centreOut = overlay(QRect(strip.right() + 1 + 5 - 60, 100, 120, 40));
  // It lies well inside the strip, so its size alone keeps it from counting.
  QWidget* bare = overlay(QRect(strip.topLeft() + QPoint(10, 10), QSize(1, 1)));
  // Marked only by its name, not registered.
  auto* named = new QWidget(&window);
  // The name is on the parent and the case passes the child, so the name has to be looked for
  // among the ancestors too.
  named->setObjectName(EditorPDFView::thumbnailStripIdentifier);
  auto* namedChild = new QWidget(named);
  auto* editable = new QComboBox(&window);
  editable->setEditable(true);
  auto* fixed = new QComboBox(&window);
  auto* inEditor = new QLabel(w->view->viewport());
  auto* lineInStrip = new QLineEdit(w->strip->viewport());
  // A turned page's inline editor: a text edit in a graphics view over the page, the view holding the focus.
  auto* turnedHost = new QGraphicsView(new QGraphicsScene(&window), w->view->viewport());
  // The focus inside the scene belongs to the proxy of the text edit, while the widget handed to
  // the classifier is the graphics view around it.
  turnedHost->scene()->addWidget(new QTextEdit)->setFocus();
  // The same host with an empty scene: nothing in it takes text, so it counts as part of the
  // editor it lies in.
  auto* emptyHost = new QGraphicsView(new QGraphicsScene(&window), w->view->viewport());

  struct Case {
    const char* what;
    QWidget* responder;
    Responder expected;
  };
  const Case cases[] = {
      {"nothing", nullptr, Responder::other},
      {"the editor", w->view, Responder::editor},
      {"inside the editor", inEditor, Responder::editor},
      {"the strip", w->strip, Responder::thumbnailStrip},
      {"inside the strip", stripRow, Responder::thumbnailStrip},
      {"named as a strip", namedChild, Responder::thumbnailStrip},
      {"over the strip, 8 wider", asWide, Responder::thumbnailStrip},
      {"over the strip, 9 wider", tooWide, Responder::other},
      {"centre 4 right of the strip", centreJustIn, Responder::thumbnailStrip},
      {"centre 5 right of the strip", centreOut, Responder::other},
      {"1 x 1 over the strip", bare, Responder::other},
      {"the find field", w->find, Responder::textInput},
      {"a line edit in the strip", lineInStrip, Responder::textInput},
      {"a turned inline editor", turnedHost, Responder::textInput},
      {"a graphics view without an editor", emptyHost, Responder::editor},
      {"a plain text edit", new QPlainTextEdit(&window), Responder::textInput},
      {"an editable combo box", editable, Responder::textInput},
      {"a spin box", new QSpinBox(&window), Responder::textInput},
      {"a fixed combo box", fixed, Responder::other},
      {"the window", &window, Responder::other},
  };
  for (const Case& c : cases) EXPECT_EQ(EditorPDFView::classifyFirstResponder(c.responder), c.expected) << c.what;
}

// Lets one condition fail at a time: the widget not shown, a strip in another window, the strip
// hidden. The one position that counts comes between them.
TEST_F(ThumbnailKeysTest, OverlapCountsOnlyShownStripsOfTheSameWindow) {
  auto w = stripWindow(2);
  QWidget elsewhere;
  elsewhere.resize(w->window.size());
  auto* sameSpot = new QWidget(&elsewhere);
  // The same geometry in a window of the same size, so position cannot be what rules this widget
  // out.
  sameSpot->setGeometry(w->strip->geometry());
  EXPECT_FALSE(EditorPDFView::overlapsThumbnailStrip(sameSpot));  // never shown
  elsewhere.show();
  // Now the widget is visible, and being in a different window is what is left to refuse it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
  EXPECT_FALSE(EditorPDFView::overlapsThumbnailStrip(sameSpot));  // another window's strip
  auto* here = new QWidget(&w->window);
  here->setGeometry(w->strip->geometry());
  EXPECT_FALSE(EditorPDFView::overlapsThumbnailStrip(here));  // not shown yet
  here->show();
  EXPECT_TRUE(EditorPDFView::overlapsThumbnailStrip(here));
  // The strip stays registered while hidden, so being in the registry is not enough to count.
  w->strip->hide();  // the sidebar collapsed
  EXPECT_FALSE(EditorPDFView::overlapsThumbnailStrip(here));
  EXPECT_FALSE(EditorPDFView::overlapsThumbnailStrip(nullptr));
}

}  // namespace
}  // namespace editor::testing
